#!/usr/bin/env python3
"""How long the real editor takes to paste, or refuse, each crafted picture
another program puts on the clipboard, and its peak memory meanwhile.

Each picture is offered as image/png by xclip on a private Xvfb (as
`xclip -selection clipboard -t image/png -i FILE` would), to a fresh editor
run under /usr/bin/time -v. The clock starts when Ctrl+V is sent and stops
when the window answers: its error box shows, or it has taken Ctrl+C sent
right after Ctrl+V (xclip, losing the clipboard, exits). Max RSS is the
whole process's, start-up included; the baseline row pastes nothing.

Usage: clipboard_paste.py TESMORA [TESMORA...]    (e.g. an old build and a new)
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import crafted_pictures  # noqa: E402
from harness.pictures import CONVERT, blank_image, write_bmp24  # noqa: E402
from harness.processes import terminate  # noqa: E402
from harness.x11 import XServer  # noqa: E402
from harness.x11_editor import Editor  # noqa: E402

LIMIT = 60.0


def progressive_jpeg(side):
    return subprocess.run(
        [CONVERT, "-size", f"{side}x{side}", "xc:#5a7896", "-interlace", "Plane", "jpeg:-"],
        check=True, capture_output=True
    ).stdout


def payloads(workdir):
    base = progressive_jpeg(1024)
    first = base.index(b"\xff\xda")
    header_len = 2 + int.from_bytes(base[first + 2:first + 4], "big")
    scans = (1_000_000 - len(base)) // header_len
    small = os.path.join(workdir, "small.bmp")
    image = blank_image()
    image[3][3] = (255, 0, 0)
    write_bmp24(small, image)
    good = subprocess.run([CONVERT, small, "png:-"], check=True, capture_output=True).stdout
    return [
        ("nothing pasted (baseline)", None),
        ("a 32 x 32 PNG", good),
        (f"JPEG 1024 x 1024, first scan repeated {scans:,} times", crafted_pictures.jpeg_with_repeated_scans(base, scans)),
        ("PNG 32 x 32 inflating to 230 MiB", crafted_pictures.png_bomb(230)),
        ("PNG 4096 x 4096 of zeros", crafted_pictures.png_of_side(4096)),
        ("PNG 16384 x 16384 of zeros", crafted_pictures.png_of_side(16384)),
        ("ICO holding the 230 MiB PNG bomb", crafted_pictures.ico_holding(crafted_pictures.png_bomb(230))),
    ]


def max_rss_kib(report):
    with open(report) as f:
        for line in f:
            if "Maximum resident set size" in line:
                return int(line.rsplit(":", 1)[1])
    return None


def measure(x, binary, workdir, data):
    # A home of its own each time: an editor ended by a signal leaves work
    # that the next one would offer to restore.
    workdir = tempfile.mkdtemp(dir=workdir)
    report = os.path.join(workdir, "time.txt")
    editor = Editor(x, "/usr/bin/time", workdir, args=("-v", "-o", report, binary))
    offering = None
    try:
        editor.wait_for_main_window()
        elapsed, outcome = None, "-"
        if data is not None:
            path = os.path.join(workdir, "offered")
            with open(path, "wb") as f:
                f.write(data)
            offering = subprocess.Popen(
                ["xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", path], env=x.env,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
            )
            while b"image/png" not in subprocess.run(
                ["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"], env=x.env, capture_output=True
            ).stdout:
                time.sleep(0.02)
            editor.focus()
            start = time.monotonic()
            x.xdo("key", "ctrl+v", "ctrl+c")
            while time.monotonic() - start < LIMIT:
                if offering.poll() is not None:
                    outcome = "pasted or ignored"
                    break
                if x.find_windows(lambda w: x.name(w) == "Tesmora"):
                    outcome = "error box"
                    break
                time.sleep(0.005)
            else:
                outcome = "no answer"
            elapsed = time.monotonic() - start
        time.sleep(0.3)
    finally:
        if offering:
            terminate(offering)
        # /usr/bin/time reports once the editor itself has gone.
        children = subprocess.run(["pgrep", "-P", str(editor.proc.pid)], capture_output=True).stdout.split()
        for pid in children:
            os.kill(int(pid), signal.SIGTERM)
        editor.proc.wait(30)
        editor.stop()
    return elapsed, outcome, max_rss_kib(report)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    binaries = [os.path.abspath(b) for b in sys.argv[1:]]
    workdir = os.path.realpath(tempfile.mkdtemp(prefix="tesmora-paste-bench-"))
    x = XServer(workdir)
    try:
        print("| picture | size | " + " | ".join(binaries) + " |")
        for name, data in payloads(workdir):
            size = "-" if data is None else f"{len(data) / 1024:,.0f} KiB"
            cells = []
            for binary in binaries:
                elapsed, outcome, rss = measure(x, binary, workdir, data)
                took = "-" if elapsed is None else f"{elapsed:.2f} s"
                cells.append(f"{took}, {outcome}, {rss / 1024:.0f} MiB")
            print(f"| {name} | {size} | " + " | ".join(cells) + " |", flush=True)
    finally:
        x.stop()
        shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
