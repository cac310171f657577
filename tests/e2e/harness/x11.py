"""An X server of the test's own: Xvfb on a display it picks itself, and the
X clients the tests use to look at it (xdotool, xprop, ImageMagick)."""

import os
import select
import subprocess
import time

from .pictures import IMPORT, Picture
from .processes import die_with_parent, terminate
from .waiting import TIMEOUT, Failure


class XServer:
    def __init__(self, workdir, screen="800x600x24"):
        read_fd, write_fd = os.pipe()
        self.log = open(os.path.join(workdir, "xvfb.log"), "wb")
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,),
            stdout=self.log,
            stderr=subprocess.STDOUT,
            preexec_fn=die_with_parent,
        )
        os.close(write_fd)
        # Xvfb writes its display number once it accepts connections.
        number = b""
        deadline = time.monotonic() + TIMEOUT
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self.proc.poll() is not None:
                os.close(read_fd)
                raise Failure("Xvfb did not start; see xvfb.log")
            ready, _, _ = select.select([read_fd], [], [], left)
            if ready:
                chunk = os.read(read_fd, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_fd)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)

    def stop(self):
        terminate(self.proc)
        self.log.close()

    def run(self, *args, check=True):
        out = subprocess.run(list(args), env=self.env, capture_output=True, timeout=TIMEOUT)
        if check and out.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {out.stderr.decode(errors='replace').strip()}")
        return out.stdout.decode("utf-8", errors="replace")

    def xdo(self, *args):
        return self.run("xdotool", *[str(a) for a in args])

    def screenshot(self):
        out = subprocess.run(
            [IMPORT, "-window", "root", "-depth", "8", "ppm:-"], env=self.env, capture_output=True, timeout=TIMEOUT
        )
        if out.returncode != 0:
            raise Failure(f"import failed: {out.stderr.decode(errors='replace').strip()}")
        return Picture(out.stdout)

    def visible_windows(self):
        out = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", ""], env=self.env, capture_output=True, timeout=TIMEOUT
        )
        return [int(w) for w in out.stdout.split()]

    def name(self, window):
        out = subprocess.run(["xdotool", "getwindowname", str(window)], env=self.env, capture_output=True, timeout=TIMEOUT)
        return out.stdout.decode("utf-8", errors="replace").rstrip("\n")

    def window_type(self, window):
        return self.run("xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE", check=False)

    def geometry(self, window):
        values = {}
        for line in self.xdo("getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value)
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def find_windows(self, predicate):
        found = []
        for w in self.visible_windows():
            try:
                if predicate(w):
                    found.append(w)
            except (Failure, subprocess.TimeoutExpired):
                pass  # the window went away while being looked at
        return found
