#!/usr/bin/env python3
"""The real tesmora binary on its own Xvfb, driven only through the X server.

Pointer and keys go in through xdotool, as a person's would; what is checked
is what the screen shows (ImageMagick's import of the root window) and what
lands on disk (read back by ImageMagick, never by our own BMP code). Every
wait polls for a condition with a deadline, so a loaded machine only makes
the test slower, not flaky.

Usage: e2e_test.py PATH_TO_TESMORA
Exit status 0 on success, 1 on a failure, 77 when the tools are missing
outside CI (in CI, CI=true, missing tools are a failure).
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from needed_tools import missing_tools_exit_code

TITLE = "Tesmora ："
WINDOW_POS = (213, 106)
CLIENT_SIZE = (391, 284)

OLIVE = (128, 128, 0)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)

# Client coordinates of the controls the test looks at or clicks.
IMAGE2 = (16, 16)  # magnified view, 256 x 256, 8 screen pixels per image pixel
IMAGE1 = (320, 20)  # actual-size view, 32 x 32
PANEL3 = (296, 64)
TOOL_BUTTONS = {
    "dot": (8, 4),
    "line": (41, 4),
    "rects": (8, 32),
    "fillrects": (41, 32),
    "en": (8, 60),
    "fillen": (41, 60),
    "flood": (8, 88),
    "spoite": (41, 88),
}
PEN_PANEL = (304, 196, 25, 25)
BRUSH_PANEL = (344, 196, 25, 25)
TRANS_PANEL = (296, 225, 81, 25)

IMPORT = "/usr/bin/import"
CONVERT = "/usr/bin/convert"
NEEDED = ["Xvfb", "xdotool", "xprop", IMPORT, CONVERT]

TIMEOUT = float(os.environ.get("TESMORA_E2E_TIMEOUT", "45"))
POLL = 0.05



def terminate(proc):
    """Stops a process politely, then firmly if it does not go."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()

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


# ---------------------------------------------------------------- pictures


class Picture:
    """An RGB raster read from a binary PPM."""

    def __init__(self, ppm):
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos : pos + 1].isspace():
                pos += 1
            if ppm[pos : pos + 1] == b"#":
                pos = ppm.index(b"\n", pos)
                continue
            end = pos
            while not ppm[end : end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Failure(f"unexpected picture header {fields!r}")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[pos + 1 : pos + 1 + self.width * self.height * 3]
        if len(self.data) != self.width * self.height * 3:
            raise Failure("truncated picture")
        self.ppm = ppm

    def px(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i : i + 3])

    def row(self, x, y, n):
        i = (y * self.width + x) * 3
        return self.data[i : i + 3 * n]

    def save_png(self, path):
        subprocess.run([CONVERT, "ppm:-", path], input=self.ppm, check=False, timeout=TIMEOUT)


def read_image_file(path):
    """The file's pixels, decoded by ImageMagick."""
    out = subprocess.run([CONVERT, path, "-depth", "8", "ppm:-"], capture_output=True, timeout=TIMEOUT)
    if out.returncode != 0:
        raise Failure(f"ImageMagick cannot read {path}: {out.stderr.decode(errors='replace').strip()}")
    return Picture(out.stdout)


def blank_image():
    return [[OLIVE] * 32 for _ in range(32)]


def copy_image(image):
    return [list(r) for r in image]


def fill(image, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            image[y][x] = colour


def write_bmp24(path, pixels):
    """A plain bottom-up 24-bit BMP, written here so the test owns its input."""
    h, w = len(pixels), len(pixels[0])
    stride = (w * 3 + 3) & ~3
    body = bytearray()
    for y in reversed(range(h)):
        row = bytearray()
        for r, g, b in pixels[y]:
            row += bytes((b, g, r))
        body += row + bytes(stride - len(row))
    header = b"BM" + (54 + len(body)).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + w.to_bytes(4, "little") + h.to_bytes(4, "little")
    info += (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(4) + len(body).to_bytes(4, "little")
    info += (2835).to_bytes(4, "little") * 2 + bytes(8)
    with open(path, "wb") as f:
        f.write(header + info + body)


def and_pattern_64():
    """A 64 x 64 picture whose 2 x 2 blocks hold four different colours.

    Each block is a base colour with one distinct low bit set in each pixel,
    so only an AND of the whole block gives the base back; keeping any one
    pixel of the block would leave a stray bit.
    """
    extra = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (2, 0, 0)]
    big = [[None] * 64 for _ in range(64)]
    small = blank_image()
    for by in range(32):
        for bx in range(32):
            base = (bx * 8, by * 8, ((bx + by) % 4) * 64)
            small[by][bx] = base
            for k, (dx, dy) in enumerate(((0, 0), (1, 0), (0, 1), (1, 1))):
                big[2 * by + dy][2 * bx + dx] = tuple(c | e for c, e in zip(base, extra[k]))
    return big, small


def describe_diff(diffs, limit=6):
    more = f" … and {len(diffs) - limit} more" if len(diffs) > limit else ""
    return "; ".join(diffs[:limit]) + more


# ------------------------------------------------------------------ X side


def die_with_parent():
    # The X server and the editor must not outlive a test killed by ctest's timeout.
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGTERM)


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


# ------------------------------------------------------------- the editor


def editor_env(x_env, workdir):
    """The environment the editor runs in: a home of its own under workdir
    (made when missing) and the X server's display."""
    home = os.path.join(workdir, "home")
    runtime = os.path.join(workdir, "runtime")
    os.makedirs(home, exist_ok=True)
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(x_env)
    # No desktop around it: Qt's own widgets dialogs, no scaling, and
    # nothing remembered from the user who runs the test.
    for var in (
        "QT_QPA_PLATFORMTHEME",
        "QT_STYLE_OVERRIDE",
        "QT_SCALE_FACTOR",
        "QT_SCREEN_SCALE_FACTORS",
        "QT_ENABLE_HIGHDPI_SCALING",
        "QT_FONT_DPI",
        "XDG_CURRENT_DESKTOP",
        "DESKTOP_SESSION",
        "KDE_FULL_SESSION",
        "GNOME_DESKTOP_SESSION_ID",
        "DBUS_SESSION_BUS_ADDRESS",
    ):
        env.pop(var, None)
    env.update(
        QT_QPA_PLATFORM="xcb",
        HOME=home,
        XDG_CONFIG_HOME=os.path.join(home, ".config"),
        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
        XDG_CACHE_HOME=os.path.join(home, ".cache"),
        # The recovery journals too, never the user's own.
        XDG_STATE_HOME=os.path.join(home, ".local", "state"),
        XDG_RUNTIME_DIR=runtime,
        LANG="C.UTF-8",
        NO_AT_BRIDGE="1",
        QT_ACCESSIBILITY="0",
    )
    return env


class Editor:
    """The running program as a person sees it: a window, a pointer, keys."""

    def __init__(self, x, binary, workdir, args=(), extra_env=None):
        self.x = x
        env = editor_env(x.env, workdir)
        env.update(extra_env or {})
        self.log_path = os.path.join(workdir, "tesmora.log")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(
            [binary, *args], env=env, cwd=workdir, stdout=self.log, stderr=subprocess.STDOUT,
            preexec_fn=die_with_parent
        )
        self.window = None
        self.client = None  # screen position of the client area's top-left
        self.root = int(x.xdo("search", "--maxdepth", "0", "--name", "").split()[0])

    def stop(self):
        terminate(self.proc)
        self.log.close()

    def log_tail(self):
        with open(self.log_path, "rb") as f:
            return f.read()[-4000:].decode(errors="replace")

    def alive(self):
        if self.proc.poll() is not None:
            raise Failure(f"tesmora exited with status {self.proc.returncode}")
        return True

    # Windows -------------------------------------------------------------

    def wait_for_main_window(self):
        def found():
            self.alive()
            ids = self.x.find_windows(lambda w: self.x.name(w).startswith("Tesmora") and "NORMAL" in self.x.window_type(w))
            return (ids[0] if ids else None), "no window titled Tesmora yet"

        self.window = wait_until(found, "the main window")

    def title(self):
        return self.x.name(self.window)

    def wait_for_title(self, want):
        wait_until(lambda: (self.title() == want, f"title is {self.title()!r}"), f"the title {want!r}")

    def stray_windows(self):
        """Visible windows other than the main one, tooltips left aside."""

        def stray(w):
            return w not in (self.window, self.root) and "TOOLTIP" not in self.x.window_type(w)

        return self.x.find_windows(stray)

    def wait_for_dialog(self, what, name=None):
        def dialogs():
            self.alive()
            ids = self.x.find_windows(
                lambda w: "DIALOG" in self.x.window_type(w) and (name is None or self.x.name(w) == name)
            )
            return (ids[0] if ids else None), "none visible"

        dialog = wait_until(dialogs, what)
        self.x.xdo("windowfocus", "--sync", dialog)
        return dialog

    def wait_until_only_main_window(self, after):
        def clear():
            left = self.stray_windows()
            return (not left), "still on screen: " + ", ".join(self.describe(w) for w in left)

        wait_until(clear, f"nothing but the main window on screen after {after}")

    def describe(self, window):
        try:
            return f"{self.x.name(window)!r} at {self.x.geometry(window)}"
        except (Failure, subprocess.TimeoutExpired):
            return f"window {window}, gone"

    def wait_for_exit(self):
        def exited():
            return self.proc.poll() is not None, "still running"

        wait_until(exited, "tesmora to exit")
        return self.proc.returncode

    # Input -----------------------------------------------------------------

    def focus(self):
        self.x.xdo("windowfocus", "--sync", self.window)

    def keys(self, *keys):
        self.focus()
        self.x.xdo("key", *keys)

    def point(self, cx, cy):
        return self.client[0] + cx, self.client[1] + cy

    def image_point(self, px, py):
        # The middle of the image pixel's cell on the magnified view.
        return self.point(IMAGE2[0] + 8 * px + 4, IMAGE2[1] + 8 * py + 4)

    def move(self, sx, sy):
        self.x.xdo("mousemove", "--sync", sx, sy)

    def click_tool(self, name):
        bx, by = TOOL_BUTTONS[name]
        self.move(*self.point(PANEL3[0] + bx + 16, PANEL3[1] + by + 14))
        self.x.xdo("click", "1")

    def type_into_file_dialog(self, dialog, path):
        self.x.xdo("windowfocus", "--sync", dialog)
        # The file-name field has the focus when the dialog opens; select
        # whatever it holds so the path replaces it.
        self.x.xdo("key", "ctrl+a")
        self.x.xdo("type", "--delay", "8", path)
        self.x.xdo("key", "Return")

    # What the screen shows --------------------------------------------------

    def measure(self):
        """Finds the client area from the pixels: the magnified view's top
        grid line lies 16 pixels below the client's top, whatever height
        the menu bar has."""
        wx, wy, ww, wh = self.x.geometry(self.window)
        shot = self.x.screenshot()
        line = bytes(BLACK) * 256
        for y in range(wy, wy + wh - 256):
            if (
                shot.row(wx + IMAGE2[0], y, 256) == line
                and shot.px(wx + IMAGE2[0] - 1, y) != BLACK
                and shot.px(wx + IMAGE2[0] + 1, y + 1) == OLIVE
            ):
                menu_height = y - wy - IMAGE2[1]
                return (wx, wy, ww, wh), menu_height, shot
        return (wx, wy, ww, wh), None, shot

    def view_diff(self, shot, image):
        """How both views differ from image, as readable lines."""
        diffs = []
        ox, oy = self.point(*IMAGE1)
        for y in range(32):
            want = b"".join(bytes(c) for c in image[y])
            got = shot.row(ox, oy + y, 32)
            if got != want:
                for x in range(32):
                    if shot.px(ox + x, oy + y) != image[y][x]:
                        diffs.append(f"Image1 ({x},{y}) shows {shot.px(ox + x, oy + y)}, want {image[y][x]}")
        ox, oy = self.point(*IMAGE2)
        for vy in range(256):
            if vy % 8 == 0:
                want = bytes(BLACK) * 256
            else:
                want = b"".join((bytes(BLACK) + bytes(c) * 7) for c in image[vy // 8])
            got = shot.row(ox, oy + vy, 256)
            if got != want:
                for vx in range(256):
                    w = tuple(want[3 * vx : 3 * vx + 3])
                    g = shot.px(ox + vx, oy + vy)
                    if g != w:
                        what = "grid" if vx % 8 == 0 or vy % 8 == 0 else f"pixel ({vx // 8},{vy // 8})"
                        diffs.append(f"Image2 view ({vx},{vy}) [{what}] shows {g}, want {w}")
                        break  # one per row keeps the report short
        return diffs

    def wait_for_image(self, image, what):
        state = {}

        def shown():
            self.alive()
            state["shot"] = self.x.screenshot()
            diffs = self.view_diff(state["shot"], image)
            return (not diffs), describe_diff(diffs)

        wait_until(shown, what)
        return state["shot"]


# ------------------------------------------------------------------ checks


def panel_interior(shot, editor, rect):
    x, y, w, h = rect
    sx, sy = editor.point(x, y)
    # Inside the one-pixel bevel.
    return {shot.px(sx + i, sy + j) for j in range(1, h - 1) for i in range(1, w - 1)}


def glyph_runs(shot, x, y, w, h):
    """The text in a box cut into glyphs at empty columns, each as a tuple
    of ink rows. Ink is whatever differs clearly from the commonest colour."""
    counts = {}
    for j in range(h):
        for i in range(w):
            c = shot.px(x + i, y + j)
            counts[c] = counts.get(c, 0) + 1
    bg = max(counts, key=counts.get)

    def ink(i, j):
        return sum(abs(a - b) for a, b in zip(shot.px(x + i, y + j), bg)) > 96

    mask = [[ink(i, j) for i in range(w)] for j in range(h)]
    runs, start = [], None
    for i in range(w + 1):
        has = i < w and any(mask[j][i] for j in range(h))
        if has and start is None:
            start = i
        elif not has and start is not None:
            rows = [tuple(mask[j][start:i]) for j in range(h)]
            rows = [r for r in rows if any(r)] or rows
            runs.append(tuple(rows))
            start = None
    return runs


def is_hollow_box(run):
    """A glyph the font did not have is drawn as an empty rectangle."""
    h, w = len(run), len(run[0])
    if h < 5 or w < 4:
        return False
    for j, r in enumerate(run):
        edge = j in (0, h - 1)
        for i, v in enumerate(r):
            border = edge or i in (0, w - 1)
            if v != border:
                return False
    return True


def check_text(shot, editor, rect, what, min_glyphs):
    x, y, w, h = rect
    sx, sy = editor.point(x, y) if editor else (x, y)
    runs = glyph_runs(shot, sx, sy, w, h)
    if len(runs) < min_glyphs:
        raise Failure(
            f"{what}: expected at least {min_glyphs} separate glyphs, found {len(runs)};"
            " missing glyphs show as boxes that run together"
        )
    boxes = [i for i, r in enumerate(runs) if is_hollow_box(r)]
    if boxes:
        raise Failure(f"{what}: glyphs {boxes} are empty boxes; the Japanese font is missing")
    if len(set(runs)) == 1 and len(runs) > 1:
        raise Failure(f"{what}: every glyph looks the same; the font is missing")


def check_startup(editor):
    editor.wait_for_main_window()
    editor.wait_for_title(TITLE)

    def placed():
        (wx, wy, ww, wh), menu_height, shot = editor.measure()
        return (menu_height is not None and (wx, wy, ww, wh, menu_height, shot)), (
            f"window at {wx},{wy} size {ww} x {wh}, magnified view not found in its pixels"
        )

    wx, wy, ww, wh, menu_height, _ = wait_until(placed, "the window to be drawn")
    if (wx, wy) != WINDOW_POS:
        raise Failure(f"window placed at {wx},{wy}, want {WINDOW_POS}")
    if not 10 <= menu_height <= 40:
        raise Failure(f"menu bar {menu_height} pixels high; the magnified view is not where it belongs")
    client = (ww, wh - menu_height)
    if client != CLIENT_SIZE:
        raise Failure(f"client area {client[0]} x {client[1]} below a {menu_height}-pixel menu bar, want {CLIENT_SIZE}")
    editor.client = (wx, wy + menu_height)
    print(f"   window {ww} x {wh} at {wx},{wy}; menu bar {menu_height} px; client {client[0]} x {client[1]}")

    shot = editor.wait_for_image(blank_image(), "both views blank in olive with the grid")
    for rect, colour, what in ((PEN_PANEL, BLACK, "pen panel"), (BRUSH_PANEL, WHITE, "brush panel")):
        seen = panel_interior(shot, editor, rect)
        if seen != {colour}:
            raise Failure(f"{what} shows {sorted(seen)[:4]}, want only {colour}")
    seen = panel_interior(shot, editor, TRANS_PANEL)
    if OLIVE not in seen:
        raise Failure(f"transparent-colour panel is not olive: {sorted(seen)[:4]}")
    x, y, w, h = TRANS_PANEL
    check_text(shot, editor, (x + 1, y + 1, w - 2, h - 2), "caption 透過色", 3)
    check_text(shot, None, (wx, wy, ww, menu_height), "menu bar", 8)

    # Nothing is loaded at start that is not needed there: the window shows
    # no picture file, so no image-format plugin belongs in the process.
    with open(f"/proc/{editor.proc.pid}/maps", encoding="utf-8") as maps:
        plugins = sorted({line.split()[-1] for line in maps if "/imageformats/" in line})
    if plugins:
        raise Failure(f"image-format plugins loaded at start: {', '.join(plugins)}")


def window_icons(editor):
    """The pictures the window hands the task bar: {(w, h): [ARGB, ...]}."""
    out = editor.x.run("xprop", "-id", str(editor.window), "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON", check=False)
    if "=" not in out:
        return {}
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    icons = {}
    while len(values) >= 2:
        w, h = values[0], values[1]
        icons[(w, h)] = values[2 : 2 + w * h]
        values = values[2 + w * h :]
    return icons


def check_icon(editor, binary):
    icons = window_icons(editor)
    if (32, 32) not in icons:
        raise Failure(f"the window carries no 32 x 32 icon (_NET_WM_ICON sizes: {sorted(icons)})")
    # The same design as the installed icon, which the build draws with the same code.
    png = os.path.join(os.path.dirname(binary), "icons", "32x32", "apps", "tesmora.png")
    if os.path.exists(png):
        want = read_argb(png)
        if icons[(32, 32)] != want:
            diffs = sum(1 for a, b in zip(icons[(32, 32)], want) if a != b)
            raise Failure(f"the window's 32 x 32 icon differs from {png} in {diffs} pixels")
    print(f"   window icon sizes: {', '.join(f'{w}' for w, _ in sorted(icons))}")


def read_argb(path):
    """A picture file as ARGB integers, row by row, read by ImageMagick."""
    raw = subprocess.run([CONVERT, path, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
    return [
        (raw[i + 3] << 24) | (raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2] for i in range(0, len(raw), 4)
    ]


def drag(editor, points, pen_trail=False):
    """Presses on the first image pixel, moves through the rest and releases.

    With the pen, each step waits until the pixel under the pointer shows on
    the actual-size view before the next: the X server may merge queued
    moves, and a merged move would cut a corner the person's hand took.
    """
    editor.move(*editor.image_point(*points[0]))
    editor.x.xdo("mousedown", "1")
    for px, py in points[1:]:
        editor.move(*editor.image_point(px, py))
        if pen_trail:
            ix, iy = editor.point(*IMAGE1)

            def reached():
                editor.alive()
                seen = editor.x.screenshot().px(ix + px, iy + py)
                return seen == BLACK, f"pixel ({px},{py}) shows {seen}"

            wait_until(reached, f"the pen to reach ({px},{py})")
    editor.x.xdo("mouseup", "1")


def check_drawing_and_undo(editor):
    editor.click_tool("fillrects")
    drag(editor, [(2, 3), (3, 5), (5, 7)])
    with_rect = blank_image()
    fill(with_rect, 2, 3, 5, 7, BLACK)
    editor.wait_for_image(with_rect, "the filled rectangle x 2..5, y 3..7")

    # Clicking a tool button is the checkpoint Undo returns to.
    editor.click_tool("dot")
    path = [(10, 12), (11, 12), (12, 12), (13, 12), (13, 13), (13, 14), (14, 15), (15, 16), (16, 16), (16, 17)]
    drag(editor, path, pen_trail=True)
    with_trail = copy_image(with_rect)
    for px, py in path:
        with_trail[py][px] = BLACK
    editor.wait_for_image(with_trail, "the pen trail through every pointer pixel and nothing else")

    editor.keys("ctrl+z")
    editor.wait_for_image(with_rect, "Undo to bring back the image as it was at the tool click")
    return with_rect


def check_keyboard_drawing(editor, image):
    """Draws a rectangle with keys alone: Tab round to the view, the tool
    key, arrows and Space. The keyboard cursor shows on the screen until the
    pointer moves over the view, and never in the image."""
    # The pointer rests off the view, where it cannot take the cursor away.
    editor.move(*editor.point(330, 40))
    # The view has the focus from the drawing before; Tab goes round the
    # view, the tools (one stop, as radio buttons are) and the three colour
    # panels back to it.
    editor.keys(*["Tab"] * 5)
    editor.keys("3")
    editor.keys("Right", *["Right"] * 8, "Down", "Down")  # the first arrow shows the cursor at (0,0)
    editor.keys("space", "shift+Right", "shift+Right", "Down", "Down", "Down", "Down", "space")
    boxed = copy_image(image)
    fill(boxed, 8, 2, 16, 6, BLACK)
    fill(boxed, 9, 3, 15, 5, image[3][9])
    cursor = (16, 6)

    def drawn_with_cursor():
        editor.alive()
        shot = editor.x.screenshot()
        # Away from the cursor's cell both views show the image exactly; the
        # cell's own pixels are compared below.
        cx, cy = cursor
        ox, oy = editor.point(*IMAGE2)
        cell = [(vx, vy) for vy in range(8 * cy, 8 * cy + 8) for vx in range(8 * cx, 8 * cx + 8)]
        diffs = [
            d for d in editor.view_diff(shot, boxed) if not any(f"({vx},{vy})" in d for vx, vy in cell)
        ]
        if diffs:
            return False, describe_diff(diffs)
        plain = [BLACK if vx % 8 == 0 or vy % 8 == 0 else boxed[cy][cx] for vx, vy in cell]
        shown = [shot.px(ox + vx, oy + vy) for vx, vy in cell]
        return shown != plain, "no keyboard cursor on its cell"

    wait_until(drawn_with_cursor, "the rectangle drawn by keys, the keyboard cursor on its last cell")
    editor.move(*editor.image_point(20, 20))
    editor.wait_for_image(boxed, "the keyboard cursor gone once the pointer moves over the view")
    return boxed


def check_save_as(editor, folder, image):
    editor.keys("ctrl+shift+s")
    dialog = editor.wait_for_dialog("the Save As dialog")
    # No extension typed: the editor adds ".bmp".
    editor.type_into_file_dialog(dialog, os.path.join(folder, "drawn"))
    saved = os.path.join(folder, "drawn.bmp")
    editor.wait_for_title(TITLE + saved)
    editor.wait_until_only_main_window("Save As")
    check_file(saved, image, "the saved file")
    editor.wait_for_image(image, "the image unchanged by saving")
    return saved


def check_file(path, image, what):
    def written():
        if not os.path.exists(path):
            return False, "no file yet"
        with open(path, "rb") as f:
            if f.read(2) != b"BM":
                return False, "not a BMP"
        pic = read_image_file(path)
        if (pic.width, pic.height) != (32, 32):
            return False, f"{pic.width} x {pic.height}"
        diffs = [
            f"({x},{y}) is {pic.px(x, y)}, want {image[y][x]}"
            for y in range(32)
            for x in range(32)
            if pic.px(x, y) != image[y][x]
        ]
        return (not diffs), describe_diff(diffs)

    wait_until(written, f"{what} {path} to hold the image")


def pen_dot(editor, image, px, py):
    """Clicks the pen on image pixel (px, py), waits to see the dot on image,
    and returns the image with the dot."""
    editor.move(*editor.image_point(px, py))
    editor.x.xdo("click", "1")
    dotted = copy_image(image)
    dotted[py][px] = BLACK
    editor.wait_for_image(dotted, f"the pen dot at ({px},{py})")
    return dotted


def check_new_prompt(editor, saved, image):
    # Answered OK, the prompt saves over the current file before the new image.
    editor.click_tool("dot")
    dotted = pen_dot(editor, image, 20, 20)
    editor.keys("ctrl+n")
    editor.wait_for_dialog("the save prompt 情報 on New", name="情報")
    editor.x.xdo("key", "Return")
    check_file(saved, dotted, "the file saved from the prompt")
    editor.wait_for_title(TITLE)
    editor.wait_until_only_main_window("the save prompt")
    editor.wait_for_image(blank_image(), "a blank image after New")

    # Answered ｷｬﾝｾﾙ, nothing is saved and the new image comes all the same.
    with open(saved, "rb") as f:
        before = f.read()
    pen_dot(editor, blank_image(), 25, 25)
    editor.keys("ctrl+n")
    editor.wait_for_dialog("the save prompt 情報 on New", name="情報")
    editor.x.xdo("key", "Escape")
    editor.wait_until_only_main_window("cancelling the save prompt")
    editor.wait_for_image(blank_image(), "a blank image after New")
    editor.wait_for_title(TITLE)
    with open(saved, "rb") as f:
        if f.read() != before:
            raise Failure("cancelling the save prompt changed the file on disk")


def check_open(editor, folder):
    big, small = and_pattern_64()
    path = os.path.join(folder, "pattern64.bmp")
    write_bmp24(path, big)
    editor.keys("ctrl+o")
    dialog = editor.wait_for_dialog("the Open dialog")
    editor.type_into_file_dialog(dialog, path)
    editor.wait_for_title(TITLE + path)
    editor.wait_until_only_main_window("Open")
    editor.wait_for_image(small, "the 64 x 64 file fitted into 32 x 32 by AND of each 2 x 2 block")
    return path, small


def check_export_and_clipboard(editor, folder, image):
    # ｴｸｽﾎﾟｰﾄ(&E)... writes a PNG in which olive is transparent, and leaves
    # the document as it was.
    title = editor.title()
    # A menu opened a second time is a new X window that Qt does not mark as
    # a menu, so any new window counts as the menu.
    editor.keys("alt+f")
    wait_until(editor.stray_windows, "the File menu to open")
    editor.x.xdo("key", "e")
    dialog = editor.wait_for_dialog("the Export dialog")
    editor.type_into_file_dialog(dialog, os.path.join(folder, "exported"))
    exported = os.path.join(folder, "exported.png")
    wait_until(lambda: (os.path.exists(exported), "no file yet"), "the exported PNG")
    editor.wait_until_only_main_window("Export")
    argb = read_argb(exported)
    want = [0 if px == OLIVE else (0xFF << 24) | (px[0] << 16) | (px[1] << 8) | px[2] for row in image for px in row]
    seen = [0 if (v >> 24) == 0 else v for v in argb]
    if seen != want:
        diffs = sum(1 for a, b in zip(seen, want) if a != b)
        raise Failure(f"the exported PNG differs from the image in {diffs} pixels (olive must be transparent)")
    if editor.title() != title:
        raise Failure(f"Export changed the title to {editor.title()!r}")

    # Ctrl+C, a new image, Ctrl+V: the image comes back.
    editor.keys("ctrl+c")
    editor.keys("ctrl+n")
    editor.wait_for_image(blank_image(), "a blank image after New")
    editor.keys("ctrl+v")
    editor.wait_for_image(image, "the pasted image")


def check_close_prompt(editor, folder, opened, image):
    files_before = sorted(os.listdir(folder))
    with open(opened, "rb") as f:
        content_before = f.read()
    editor.click_tool("dot")
    drawn = pen_dot(editor, image, 0, 31)

    # 終了 (&X) closes like the title bar's button.
    editor.keys("alt+f")
    wait_until(editor.stray_windows, "the File menu to open")
    editor.x.xdo("key", "x")
    editor.wait_for_dialog("the save question 情報 on closing", name="情報")
    # Escape keeps the window and the drawing.
    editor.x.xdo("key", "Escape")
    editor.wait_until_only_main_window("cancelling the close question")
    time.sleep(0.3)
    editor.alive()
    editor.wait_for_image(drawn, "the drawing still there after ｷｬﾝｾﾙ")

    # いいえ closes without saving.
    editor.keys("alt+f")
    wait_until(editor.stray_windows, "the File menu to open again")
    editor.x.xdo("key", "x")
    editor.wait_for_dialog("the save question 情報 on closing", name="情報")
    editor.x.xdo("key", "n")
    status = editor.wait_for_exit()
    if status != 0:
        raise Failure(f"tesmora exited with status {status} after closing")
    if sorted(os.listdir(folder)) != files_before:
        raise Failure(f"closing without saving left new files: {sorted(os.listdir(folder))}")
    with open(opened, "rb") as f:
        if f.read() != content_before:
            raise Failure("closing without saving changed the opened file")


def check_file_after_double_dash(x, binary, workdir):
    """Started as `tesmora -name N -- --odd.bmp`, the editor opens the file
    "--odd.bmp"; the toolkit still takes its own option before "--"."""
    second = os.path.join(workdir, "second")
    os.makedirs(second)
    image = blank_image()
    fill(image, 4, 4, 9, 9, (0, 0, 255))
    write_bmp24(os.path.join(second, "--odd.bmp"), image)
    editor = Editor(x, binary, second, args=("-name", "tesmora-second", "--", "--odd.bmp"))
    try:
        editor.wait_for_main_window()
        editor.wait_for_title(TITLE + "--odd.bmp")
        editor.wait_until_only_main_window("opening the file named on the command line")
        instance = x.run("xprop", "-id", str(editor.window), "WM_CLASS", check=False)
        if '"tesmora-second"' not in instance:
            raise Failure(f"-name before -- did not reach the toolkit: {instance.strip()}")
    finally:
        editor.stop()


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    code = missing_tools_exit_code(NEEDED)
    if code is not None:
        return code

    workdir = os.path.realpath(tempfile.mkdtemp(prefix="tesmora-e2e-"))
    folder = os.path.join(workdir, "files")
    os.makedirs(folder)
    artefacts = os.getcwd()
    x = editor = None
    step = "starting Xvfb"
    started = time.monotonic()
    try:
        x = XServer(workdir)
        editor = Editor(x, binary, workdir)
        clock = time.monotonic()

        def done(name):
            nonlocal clock
            print(f"ok   {name} ({time.monotonic() - clock:.1f} s)", flush=True)
            clock = time.monotonic()

        step = "start-up: title, size, views, colour panels, Japanese text"
        check_startup(editor)
        done(step)
        step = "window icon"
        check_icon(editor, binary)
        done(step)
        step = "filled rectangle, pen stroke, Undo"
        image = check_drawing_and_undo(editor)
        done(step)
        step = "keyboard only: Tab to the view, tool key, arrows, Space"
        image = check_keyboard_drawing(editor, image)
        done(step)
        step = "Save As through the file dialog"
        saved = check_save_as(editor, folder, image)
        done(step)
        step = "save prompt on New: OK saves, ｷｬﾝｾﾙ does not"
        check_new_prompt(editor, saved, image)
        done(step)
        step = "Open a 64 x 64 BMP through the file dialog"
        opened, image = check_open(editor, folder)
        done(step)
        step = "Export a PNG; Ctrl+C, New, Ctrl+V"
        check_export_and_clipboard(editor, folder, image)
        done(step)
        step = "終了 with unsaved work: ｷｬﾝｾﾙ stays, いいえ exits"
        check_close_prompt(editor, folder, opened, image)
        done(step)
        step = "a file named like an option, after -- on the command line"
        check_file_after_double_dash(x, binary, workdir)
        done(step)
        print(f"PASS in {time.monotonic() - started:.1f} s on display {x.display}")
        return 0
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"FAIL [{step}]: {e}", file=sys.stderr)
        if x is not None:
            png = os.path.join(artefacts, "e2e-failure.png")
            try:
                shot = x.screenshot() if x.proc.poll() is None else None
                if shot:
                    shot.save_png(png)
                    print(f"     screen at the failure: {png}", file=sys.stderr)
            except (Failure, subprocess.TimeoutExpired):
                pass
        if editor is not None:
            print("     tesmora's output:\n" + editor.log_tail(), file=sys.stderr)
        return 1
    finally:
        if editor is not None:
            editor.stop()
        if x is not None:
            x.stop()
        if not os.environ.get("TESMORA_E2E_KEEP"):
            shutil.rmtree(workdir, ignore_errors=True)
        else:
            print(f"kept {workdir}")


if __name__ == "__main__":
    sys.exit(main())
