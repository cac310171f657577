"""The servers and programs a test starts, and how they end."""

import ctypes
import os
import shutil
import signal
import subprocess


def terminate(proc):
    """Stops a process politely, then firmly if it does not go."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def die_with_parent():
    # The X server and the editor must not outlive a test killed by ctest's timeout.
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGTERM)


def remove_workdir(workdir):
    """Removes a test's work folder, unless TESMORA_E2E_KEEP asks to keep it
    for a look after the run."""
    if os.environ.get("TESMORA_E2E_KEEP"):
        print(f"kept {workdir}")
    else:
        shutil.rmtree(workdir, ignore_errors=True)
