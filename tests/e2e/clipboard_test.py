#!/usr/bin/env python3
"""The clipboard between the real editor and other programs, on a real X
server (Xvfb, read and filled by xclip) or a real Wayland compositor (sway,
headless, read and filled by wl-clipboard, keys through wtype).

Ctrl+C must offer image/png with the very bytes Export writes, and the plain
types (BMP, PPM, and on X11 Qt's own image) must show the drawing on olive
to a reader that drops alpha. Ctrl+V of a picture the bounded reader refuses
must say so in an error box and leave the image alone; one it reads must
replace the image, also when Ctrl+V and Ctrl+C reach a busy editor together.

Usage: clipboard_test.py x11|wayland PATH_TO_TESMORA
Exit status 0 on success, 1 on a failure, 77 when skipped, saying why: the
tools are missing, or there is no user to run sway as (as root it runs as
nobody, on a copy of the binary). In CI (CI=true) either is a failure.
"""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from harness import crafted_pictures
from harness.editor_env import editor_env
from harness.needed_tools import missing_tools_exit_code, unavailable_exit_code
from harness.pictures import CONVERT, OLIVE, Picture, blank_image, fill, write_bmp24
from harness.processes import remove_workdir, terminate
from harness.waiting import TIMEOUT, Failure, wait_until
from harness.wayland import RunAs, Sway
from harness.x11 import XServer
from harness.x11_editor import Editor

PLAIN_TYPES = ["image/bmp", "image/ppm"]
QT_IMAGE = "application/x-qt-image"


def drawing():
    image = blank_image()
    fill(image, 0, 0, 0, 0, (0, 0, 0))
    fill(image, 2, 2, 9, 9, (255, 0, 0))
    fill(image, 20, 20, 25, 28, (10, 200, 30))
    fill(image, 31, 31, 31, 31, (255, 255, 255))
    return image


def pixels_of(data, what):
    """The picture's colours as ImageMagick reads them, alpha dropped."""
    out = subprocess.run([CONVERT, "-", "-depth", "8", "ppm:-"], input=data, capture_output=True, timeout=TIMEOUT)
    if out.returncode != 0 or not out.stdout:
        raise Failure(f"ImageMagick cannot read {what}: {out.stderr.decode(errors='replace').strip()}")
    p = Picture(out.stdout)
    return [[p.px(x, y) for x in range(p.width)] for y in range(p.height)]


def compare(seen, want, what):
    if seen != want:
        if len(seen) != len(want) or len(seen[0]) != len(want[0]):
            raise Failure(f"{what} is {len(seen[0])} x {len(seen)}, not {len(want[0])} x {len(want)}")
        diffs = [(x, y, seen[y][x], want[y][x]) for y in range(32) for x in range(32) if seen[y][x] != want[y][x]]
        shown = ", ".join(f"({x},{y}) {s} not {w}" for x, y, s, w in diffs[:4])
        raise Failure(f"{what} differs in {len(diffs)} pixels: {shown}")


def offered_alone(types, mime):
    """Whether the clipboard holds the other program's offer of mime: the
    editor's own copy offers every picture type, so seeing mime among the
    types proves nothing; the other program offers it alone (X11 adds the
    list of types itself)."""
    return [t for t in types if t != "TARGETS"] == [mime], f"offered: {types}"


def export_png(binary, picture, workdir):
    out = os.path.join(workdir, "exported.png")
    subprocess.run([binary, "--export", out, picture], check=True, capture_output=True, timeout=TIMEOUT)
    with open(out, "rb") as f:
        return f.read()


# ---------------------------------------------------------------- X11


class X11Desk:
    """The editor on Xvfb; other programs' side of the clipboard is xclip."""

    needed = ["Xvfb", "xdotool", "xprop", "xclip", CONVERT]
    offers_qt_image = True

    def __init__(self, workdir):
        self.x = XServer(workdir)
        self.workdir = workdir
        self.editor = None
        self.offering = None

    def start(self, binary, picture):
        self.editor = Editor(self.x, binary, self.workdir, args=(picture,))
        self.editor.wait_for_main_window()

    def keys(self, keys):
        self.editor.keys(keys)

    def editor_pid(self):
        return self.editor.proc.pid

    def types(self):
        out = subprocess.run(
            ["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"], env=self.x.env, capture_output=True,
            timeout=TIMEOUT
        )
        return out.stdout.decode(errors="replace").split() if out.returncode == 0 else []

    def read(self, mime):
        out = subprocess.run(
            ["xclip", "-selection", "clipboard", "-t", mime, "-o"], env=self.x.env, capture_output=True, timeout=TIMEOUT
        )
        return out.stdout

    def offer(self, mime, data):
        self.withdraw()
        path = os.path.join(self.workdir, "offered")
        with open(path, "wb") as f:
            f.write(data)
        self.offering = subprocess.Popen(
            ["xclip", "-quiet", "-selection", "clipboard", "-t", mime, "-i", path], env=self.x.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
        )
        wait_until(lambda: offered_alone(self.types(), mime), f"xclip to offer {mime} alone")

    def withdraw(self):
        if self.offering:
            terminate(self.offering)
            self.offering = None

    def wait_for_error_box(self):
        self.editor.wait_for_dialog("the error box", name="Tesmora")

    def dismiss_error_box(self):
        self.x.xdo("key", "Return")
        self.editor.wait_until_only_main_window("the error box")

    def log_tail(self):
        return self.editor.log_tail() if self.editor else ""

    def stop(self):
        self.withdraw()
        if self.editor:
            self.editor.stop()
        self.x.stop()


# ---------------------------------------------------------------- Wayland


class WaylandDesk:
    """The editor on a headless sway; the other side is wl-clipboard, keys
    come from wtype. sway will not run as root, so then everything here runs
    as nobody."""

    needed = ["sway", "swaymsg", "wl-copy", "wl-paste", "wtype", "setpriv", CONVERT]
    offers_qt_image = False

    def __init__(self, workdir, who):
        self.workdir = workdir
        self.who = who
        self.procs = []
        self.editor = None
        self.offering = None
        self.as_user = []
        os.makedirs(os.path.join(workdir, "home"))
        if who.switch:
            self.as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--pdeathsig=TERM"]
            for root, dirs, files in os.walk(workdir):
                for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                    shutil.chown(name, "nobody", "nogroup")
        self.sway = Sway(workdir, who)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": workdir,
            "XDG_RUNTIME_DIR": self.sway.runtime,
            "WAYLAND_DISPLAY": self.sway.display,
            "SWAYSOCK": self.sway.ipc,
            "LANG": "C.UTF-8",
        }
        # A virtual keyboard from the start: a client focused before the seat
        # has a keyboard never hears of one.
        self.keyboard = self.spawn(["wtype", "-s", "3600000"])

    def spawn(self, args, **kw):
        kw.setdefault("stdout", subprocess.DEVNULL)
        kw.setdefault("stderr", subprocess.DEVNULL)
        proc = subprocess.Popen(self.as_user + args, env=self.env, **kw)
        self.procs.append(proc)
        return proc

    def run(self, args, check=True):
        out = subprocess.run(self.as_user + args, env=self.env, capture_output=True, timeout=TIMEOUT)
        if check and out.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {out.stderr.decode(errors='replace').strip()}")
        return out

    def windows(self):
        return [view.get("name") or "" for view in self.sway.views()]

    def start(self, binary, picture):
        binary = self.who.runnable_copy(binary, self.workdir)
        env = editor_env({}, self.workdir)
        env.update(self.env, QT_QPA_PLATFORM="wayland")
        env.pop("DISPLAY", None)
        self.editor_log = os.path.join(self.workdir, "tesmora.log")
        log = open(self.editor_log, "wb")
        self.editor = subprocess.Popen(
            self.as_user + [binary, picture], env=env, cwd=self.workdir, stdout=log, stderr=subprocess.STDOUT
        )
        log.close()
        self.procs.append(self.editor)

        def shown():
            if self.editor.poll() is not None:
                raise Failure(f"tesmora exited with status {self.editor.returncode}")
            names = self.windows()
            return any(n.startswith("Tesmora") for n in names), f"windows: {names}"

        wait_until(shown, "the editor's window")

    def keys(self, keys):
        args = ["wtype"]
        *mods, key = keys.split("+")
        for m in mods:
            args += ["-M", m]
        args += ["-k", key] if len(key) > 1 else [key]
        for m in reversed(mods):
            args += ["-m", m]
        self.run(args)

    def editor_pid(self):
        # setpriv runs the editor in its own place: the same process.
        return self.editor.pid

    def types(self):
        out = self.run(["wl-paste", "--list-types"], check=False)
        return out.stdout.decode(errors="replace").split() if out.returncode == 0 else []

    def read(self, mime):
        return self.run(["wl-paste", "--no-newline", "-t", mime]).stdout

    def offer(self, mime, data):
        self.withdraw()
        self.offering = self.spawn(["wl-copy", "--foreground", "-t", mime], stdin=subprocess.PIPE)
        self.offering.stdin.write(data)
        self.offering.stdin.close()
        wait_until(lambda: offered_alone(self.types(), mime), f"wl-copy to offer {mime} alone")

    def withdraw(self):
        if self.offering:
            terminate(self.offering)
            self.offering = None

    def wait_for_error_box(self):
        wait_until(lambda: ("Tesmora" in self.windows(), f"windows: {self.windows()}"), "the error box")

    def dismiss_error_box(self):
        self.keys("Return")
        wait_until(lambda: ("Tesmora" not in self.windows(), f"windows: {self.windows()}"), "the error box to close")

    def log_tail(self):
        if not self.editor:
            return ""
        with open(self.editor_log, "rb") as f:
            return f.read()[-4000:].decode(errors="replace")

    def stop(self):
        for proc in reversed(self.procs):
            terminate(proc)
        self.sway.stop()


# ---------------------------------------------------------------- the checks


@contextlib.contextmanager
def held(pid):
    """The editor stopped meanwhile, so the keys typed find it busy and
    queue up for it together."""
    os.kill(pid, signal.SIGSTOP)
    try:
        yield
    finally:
        os.kill(pid, signal.SIGCONT)


def overlaid(base, pasted):
    """What a paste shows: the pasted picture floats over the image, its
    olive pixels see-through."""
    return [[b if p == OLIVE else p for b, p in zip(brow, prow)] for brow, prow in zip(base, pasted)]


def exported_png_of(binary, image, workdir, name):
    path = os.path.join(workdir, name + ".bmp")
    write_bmp24(path, image)
    return export_png(binary, path, workdir)


def copy_and_read(desk, exported, image, what, paste_first=False):
    """Ctrl+C, then every offered type as another program reads it. With
    paste_first, Ctrl+V and Ctrl+C are typed while the editor is held: on
    Wayland each key brings a keyboard map of its own, and the editor must
    take each key as it was pressed, not by the map of the last one."""
    before = desk.types()
    if paste_first:
        with held(desk.editor_pid()):
            desk.keys("ctrl+v")
            desk.keys("ctrl+c")
    else:
        desk.keys("ctrl+c")
    wait_until(lambda: (desk.types() != before and "image/png" in desk.types(), f"offered: {desk.types()}"),
               f"Ctrl+C to offer the {what}")
    types = desk.types()
    want = PLAIN_TYPES + ([QT_IMAGE] if desk.offers_qt_image else [])
    missing = [t for t in want if t not in types]
    if missing:
        raise Failure(f"Ctrl+C does not offer {missing}; it offers {types}")
    if not desk.offers_qt_image and QT_IMAGE in types:
        raise Failure(f"{QT_IMAGE} is offered, so Qt re-encodes every picture type from it")
    png = desk.read("image/png")
    if png != exported:
        raise Failure(f"image/png ({len(png)} bytes) is not the PNG Export writes ({len(exported)} bytes)")
    for mime in want:
        compare(pixels_of(desk.read(mime), mime), image, f"{mime} of the {what}")
    return types


def check(desk, binary, workdir):
    image = drawing()
    picture = os.path.join(workdir, "drawing.bmp")
    write_bmp24(picture, image)
    exported = export_png(binary, picture, workdir)
    desk.start(binary, picture)

    types = copy_and_read(desk, exported, image, "drawing")
    print(f"ok   Ctrl+C offers {', '.join(types)}; image/png is Export's, the plain types show olive", flush=True)

    # A picture the reader refuses: an error box, and the image as it was.
    desk.offer("image/png", crafted_pictures.png_bomb())
    desk.keys("ctrl+v")
    desk.wait_for_error_box()
    desk.dismiss_error_box()
    desk.withdraw()
    copy_and_read(desk, exported, image, "drawing after the refused paste")
    print("ok   a PNG bomb pasted: error box, image unchanged", flush=True)

    # One it reads floats over the image, selected, its olive see-through;
    # Ctrl+C then copies the selection, the whole picture's rectangle.
    other = blank_image()
    fill(other, 5, 0, 30, 3, (0, 0, 255))
    other_bmp = os.path.join(workdir, "other.bmp")
    write_bmp24(other_bmp, other)
    shown = overlaid(image, other)
    with open(other_bmp, "rb") as f:
        desk.offer("image/bmp", f.read())
    # The other program keeps its offer until Ctrl+C replaces it, as a person
    # would leave it: taken away at once, it may be gone before the editor
    # has read it. The editor takes its keys in order, so Ctrl+C copies the
    # image the paste made.
    desk.keys("ctrl+v")
    copy_and_read(desk, exported_png_of(binary, shown, workdir, "shown"), shown, "pasted BMP")
    desk.withdraw()
    print("ok   a BMP pasted floats over the image, its olive see-through", flush=True)

    # Ctrl+V and Ctrl+C queued together: the copy holds the pasted image.
    with open(picture, "rb") as f:
        desk.offer("image/bmp", f.read())
    again = overlaid(shown, image)
    copy_and_read(desk, exported_png_of(binary, again, workdir, "again"), again,
                  "BMP pasted and copied by keys typed together", paste_first=True)
    desk.withdraw()
    print("ok   Ctrl+V and Ctrl+C typed together: the copy holds the pasted image", flush=True)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("x11", "wayland"):
        print(__doc__, file=sys.stderr)
        return 2
    kind, binary = sys.argv[1], os.path.abspath(sys.argv[2])
    code = missing_tools_exit_code((X11Desk if kind == "x11" else WaylandDesk).needed)
    if code is not None:
        return code
    who = None
    if kind == "wayland":
        try:
            who = RunAs()
        except LookupError as e:
            return unavailable_exit_code(str(e))
    workdir = who.work_folder("tesmora-clipboard-") if who else os.path.realpath(tempfile.mkdtemp(prefix="tesmora-clipboard-"))
    desk = None
    started = time.monotonic()
    try:
        desk = X11Desk(workdir) if who is None else WaylandDesk(workdir, who)
        check(desk, binary, workdir)
        print(f"PASS on {kind} in {time.monotonic() - started:.1f} s")
        return 0
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"FAIL on {kind}: {e}", file=sys.stderr)
        if desk is not None:
            print("     tesmora's output:\n" + desk.log_tail(), file=sys.stderr)
        return 1
    finally:
        if desk is not None:
            desk.stop()
        remove_workdir(workdir)


if __name__ == "__main__":
    sys.exit(main())
