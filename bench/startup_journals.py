#!/usr/bin/env python3
"""Start-up of the editor with and without journals left in its journal
folder: exec to the main window being mapped, as compare_editors.py measures
it, median of interleaved runs on one Xvfb.

  bench/startup_journals.py --tesmora build/app/tesmora [--before OLD/app/tesmora] [--runs 15]

Cases: an empty journal folder; the folder holding 100 journals that a
start passes over (torn headers, garbage, a newer format, records that fail
their check, empty files); and, with --before, another build (say one
without journals) for comparison.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_editors as ce  # noqa: E402


def damaged_journals(folder, count):
    os.makedirs(folder, mode=0o700, exist_ok=True)
    os.chmod(folder, 0o700)
    header = b"TSMJRNL\n" + (1).to_bytes(4, "little")
    kinds = [
        b"",  # empty
        b"TSMJRNL",  # torn header
        b"TSMJRNL\n" + (99).to_bytes(4, "little") + b"\0" * 4,  # newer format (bad check too)
        os.urandom(4096),  # garbage
        header + b"\0" * 4 + b"CRST" + (0xFFFFFFF0).to_bytes(4, "little"),  # a record claiming 4 GiB
    ]
    for i in range(count):
        path = os.path.join(folder, f"run-{1000000000 + i}-{i}-{i:016x}.tsj")
        with open(path, "wb") as f:
            f.write(kinds[i % len(kinds)])
        os.chmod(path, 0o600)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tesmora", required=True)
    ap.add_argument("--before", help="another build to compare with")
    ap.add_argument("--runs", type=int, default=15)
    args = ap.parse_args()
    for tool in ("Xvfb", "xev", "dbus-daemon", "stdbuf"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (apt-get install xvfb x11-utils dbus-daemon coreutils)")

    display = ce.Display()
    bus = ce.SessionBus()
    homes = {}
    cases = {"empty journal folder": args.tesmora, "100 damaged journals": args.tesmora}
    if args.before:
        cases["before"] = args.before
    times = {name: [] for name in cases}
    try:
        for name in cases:
            homes[name] = tempfile.mkdtemp(prefix="tesmora-start-")
        damaged_journals(os.path.join(homes["100 damaged journals"], ".local", "state", "tesmora"), 100)
        # The first round warms the caches; its start also sets aside the
        # journals of ours damaged before their first step (the newer format
        # whose check fails and the record claiming 4 GiB) and says so, so
        # the timed starts scan the other three kinds.
        for run in range(args.runs + 1):
            for name, binary in cases.items():
                editors = ce.Editors(display, binary, homes[name])
                editors.env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
                proc, _, seconds = editors.start("tesmora", settle_for=0.3)
                ce.stop(proc)
                if run:
                    times[name].append(seconds * 1000)
        for name in cases:
            left = len(os.listdir(os.path.join(homes[name], ".local", "state", "tesmora"))) if os.path.isdir(
                os.path.join(homes[name], ".local", "state", "tesmora")) else 0
            print(f"{name:24s} median {statistics.median(times[name]):6.1f} ms, fastest {min(times[name]):6.1f} ms"
                  f" ({len(times[name])} runs; {left} files left in the folder)")
    finally:
        bus.close()
        display.close()
        for home in homes.values():
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
