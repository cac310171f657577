"""Waiting for a condition with a deadline: a loaded machine only makes a
test slower, never flaky."""

import os
import time

TIMEOUT = float(os.environ.get("TESMORA_E2E_TIMEOUT", "45"))
POLL = 0.05


class Failure(Exception):
    pass


def wait_until(check, what, timeout=TIMEOUT):
    """Polls check() until it returns a true value, which is returned.

    check may return a (value, detail) pair; detail says what was seen last,
    so a timeout reports what went wrong rather than only that it did.
    """
    deadline = time.monotonic() + timeout
    detail = ""
    while True:
        result = check()
        if isinstance(result, tuple):
            result, detail = result
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}" + (f": {detail}" if detail else ""))
        time.sleep(POLL)
