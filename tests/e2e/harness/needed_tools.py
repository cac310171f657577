"""What a test script needs from the machine: missing tools, or anything else
the machine cannot give, skip the test, except in CI, where they fail it."""

import os
import shutil
import sys

SKIPPED = 77


def in_ci():
    return os.environ.get("CI", "").lower() in ("1", "true", "yes")


def unavailable_exit_code(message):
    """The exit code for a test this machine cannot run, said why: a skip,
    or in CI a failure, since CI's machine is set up to run them all."""
    if in_ci():
        print(f"FAIL: {message} (in CI this is a failure, not a skip)", file=sys.stderr)
        return 1
    print(f"SKIP: {message}")
    return SKIPPED


def missing_tools_exit_code(needed):
    """None when every tool is there; otherwise the exit code to leave with."""
    missing = [t for t in needed if not shutil.which(t)]
    if not missing:
        return None
    return unavailable_exit_code(f"missing {', '.join(missing)} (scripts/setup.sh test installs them)")
