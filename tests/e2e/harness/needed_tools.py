"""The tools a test script needs: missing ones skip the test, except in CI."""

import os
import shutil
import sys

SKIPPED = 77


def missing_tools_exit_code(needed):
    """None when every tool is there; otherwise the exit code to leave with."""
    missing = [t for t in needed if not shutil.which(t)]
    if not missing:
        return None
    message = f"missing {', '.join(missing)} (scripts/setup.sh test installs them)"
    if os.environ.get("CI", "").lower() in ("1", "true", "yes"):
        print(f"FAIL: {message}", file=sys.stderr)
        return 1
    print(f"SKIP: {message}")
    return SKIPPED
