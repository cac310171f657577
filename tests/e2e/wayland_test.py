#!/usr/bin/env python3
"""The real tesmora binary on a real Wayland compositor: a headless sway.

The editor runs on Qt's wayland plugin (no XWayland: sway is told to start
none) and is driven only through the compositor. The pointer is a virtual
pointer device that this script creates over the Wayland protocol itself
(wlr-virtual-pointer): sway's headless backend has no input devices, so
without one the seat offers clients no pointer at all, and the protocol's
absolute motion takes positions finer than a logical pixel, which a check at
a scaled output needs. Keys go in through wtype, a virtual keyboard. What is
checked is what grim reads back from the compositor, in output (device)
pixels.

sway refuses to run as root, so as root both sway and the editor run as
the user "nobody", with a copy of the binary in a folder of their own.

Usage: wayland_test.py PATH_TO_TESMORA APP_ID [PART ...]
PART is one of: drawing, scale2, fractional, edges (default: all four).
  drawing     scale 1: pen stroke, rectangle and its preview, Ctrl+Z
  scale2      scale 2: the views drawn in exact 2 x 2 blocks, a pen stroke
  fractional  scale 1.5 with Qt 6.5 or later: exact blocks, clicks on a
              cell's first and last screen pixel
  edges       scale 2: a click on a cell's first and last screen pixel
              column and row paints that cell and no neighbour
Exit status 0 on success, 1 on a failure, 77 when the tools are missing
outside CI (in CI, CI=true, missing tools are a failure) or no user can be
had to run sway as. TESMORA_WAYLAND_SHOTS=DIR saves the window at each
scale there as wayland-scale1.png, wayland-scale2.png, wayland-scale1.5.png.
"""

import json
import os
import pwd
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

from e2e_test import (
    BLACK,
    CONVERT,
    IMAGE1,
    IMAGE2,
    OLIVE,
    PANEL3,
    TOOL_BUTTONS,
    Failure,
    Picture,
    blank_image,
    copy_image,
    describe_diff,
    die_with_parent,
    editor_env,
    fill,
    terminate,
    wait_until,
)
from needed_tools import SKIPPED, missing_tools_exit_code

NEEDED = ["sway", "swaymsg", "grim", "wtype"]
PARTS = ("drawing", "scale2", "fractional", "edges")
OUTPUT = "HEADLESS-1"
# Divisible by 2 and by 1.5, so the output's logical size is whole at every scale tried.
OUTPUT_SIZE = (1200, 900)
# The window's top-left in logical pixels: whole device pixels at 1, 1.5 and 2.
WINDOW_AT = (20, 20)
# Where the pointer rests between checks, off the window.
PARK = (4, 4)
BTN_LEFT = 0x110

TIMEOUT = float(os.environ.get("TESMORA_E2E_TIMEOUT", "30"))

SWAY_CONFIG = f"""\
xwayland disable
output {OUTPUT} mode {OUTPUT_SIZE[0]}x{OUTPUT_SIZE[1]} position 0 0 scale 1 bg #204060 solid_color
default_border none
default_floating_border none
focus_follows_mouse no
"""


# ------------------------------------------------------- Wayland, by hand


class VirtualPointer:
    """A pointer device made through zwlr_virtual_pointer_manager_v1, spoken
    in the Wayland wire format: a few requests, no library needed."""

    def __init__(self, socket_path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(TIMEOUT)
        self.sock.connect(socket_path)
        self.buffer = b""
        self.next_id = 2
        self.globals = {}
        registry = self.new_id()
        self.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
        self.registry = registry
        self.roundtrip()
        manager = self.globals.get("zwlr_virtual_pointer_manager_v1")
        if manager is None:
            raise Failure("the compositor offers no zwlr_virtual_pointer_manager_v1")
        name, version = manager
        self.manager = self.bind(name, "zwlr_virtual_pointer_manager_v1", min(version, 2))
        self.pointer = self.new_id()
        # create_virtual_pointer(seat: null, the default seat)
        self.send(self.manager, 0, struct.pack("<II", 0, self.pointer))
        self.roundtrip()

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, args=b""):
        self.sock.sendall(struct.pack("<II", obj, ((8 + len(args)) << 16) | opcode) + args)

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def bind(self, name, interface, version):
        new = self.new_id()
        self.send(self.registry, 0, struct.pack("<I", name) + self.string(interface) + struct.pack("<II", version, new))
        return new

    def roundtrip(self):
        """wl_display.sync: once its callback is done, the compositor has
        handled every request sent before it."""
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))
        while True:
            obj, opcode, args = self.read_event()
            if obj == callback and opcode == 0:
                return
            if obj == 1 and opcode == 0:  # wl_display.error
                _, code, length = struct.unpack_from("<III", args)
                message = args[12 : 12 + length - 1].decode(errors="replace")
                raise Failure(f"the compositor refused a request: {code} {message}")
            if obj == self.registry and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("<II", args)
                interface = args[8 : 8 + length - 1].decode()
                (version,) = struct.unpack_from("<I", args, 8 + length + (-length % 4))
                self.globals[interface] = (name, version)

    def read_event(self):
        while True:
            if len(self.buffer) >= 8:
                obj, word = struct.unpack_from("<II", self.buffer)
                size = word >> 16
                if len(self.buffer) >= size:
                    args = self.buffer[8:size]
                    self.buffer = self.buffer[size:]
                    return obj, word & 0xFFFF, args
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Failure("the compositor closed the connection")
            self.buffer += chunk

    @staticmethod
    def now():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def move_to(self, lx, ly, layout_size):
        """Puts the pointer at layout position (lx, ly), in logical pixels,
        to 1/256 of a pixel: the precision of the protocol's positions."""
        w, h = layout_size
        self.send(
            self.pointer,
            1,  # motion_absolute(time, x, y, x_extent, y_extent)
            struct.pack("<IIIII", self.now(), round(lx * 256), round(ly * 256), round(w * 256), round(h * 256)),
        )
        self.send(self.pointer, 4, struct.pack("<I", self.now()))  # frame
        self.roundtrip()

    def button(self, pressed):
        self.send(self.pointer, 2, struct.pack("<III", self.now(), BTN_LEFT, 1 if pressed else 0))
        self.send(self.pointer, 4, struct.pack("<I", self.now()))
        self.roundtrip()

    def close(self):
        self.sock.close()


class MissingPlugin(Exception):
    """Qt's wayland platform plugin is not installed."""


# ------------------------------------------------------------- the session


class RunAs:
    """Whom sway and the editor run as: root may not run sway."""

    def __init__(self):
        if os.geteuid() != 0:
            self.uid, self.gid, self.name = os.getuid(), os.getgid(), pwd.getpwuid(os.getuid()).pw_name
            self.switch = False
            return
        try:
            entry = pwd.getpwnam("nobody")
        except KeyError:
            raise LookupError("running as root and there is no user 'nobody' to run sway as") from None
        self.uid, self.gid, self.name = entry.pw_uid, entry.pw_gid, "nobody"
        self.switch = True

    def popen_args(self):
        if not self.switch:
            return {}
        return {"user": self.uid, "group": self.gid, "extra_groups": []}

    def own(self, path):
        if self.switch:
            os.chown(path, self.uid, self.gid)


class Sway:
    def __init__(self, workdir, who):
        self.workdir = workdir
        self.runtime = os.path.join(workdir, "runtime")
        os.mkdir(self.runtime, 0o700)
        who.own(self.runtime)
        config = os.path.join(workdir, "sway.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(SWAY_CONFIG)
        os.chmod(config, 0o644)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": workdir,
            "XDG_RUNTIME_DIR": self.runtime,
            "WLR_BACKENDS": "headless",
            "WLR_LIBINPUT_NO_DEVICES": "1",
            # No GPU here: the software renderer.
            "WLR_RENDERER": "pixman",
            "LANG": "C.UTF-8",
        }
        self.log_path = os.path.join(workdir, "sway.log")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(
            ["sway", "--config", config],
            env=env,
            cwd=workdir,
            stdin=subprocess.DEVNULL,
            stdout=self.log,
            stderr=subprocess.STDOUT,
            preexec_fn=die_with_parent,
            **who.popen_args(),
        )
        self.ipc = self.display = None

        def sockets():
            if self.proc.poll() is not None:
                raise Failure(f"sway exited with status {self.proc.returncode}:\n{self.log_tail()}")
            names = os.listdir(self.runtime)
            ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
            wl = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
            return (ipc and wl and (ipc[0], wl[0])), f"runtime folder holds {names}"

        ipc, self.display = wait_until(sockets, "sway's sockets")
        self.ipc = os.path.join(self.runtime, ipc)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.display, SWAYSOCK=self.ipc)
        self.env.pop("DISPLAY", None)
        wait_until(lambda: (self.output() is not None, "no output yet"), f"sway's output {OUTPUT}")

    def log_tail(self):
        with open(self.log_path, "rb") as f:
            return f.read()[-3000:].decode(errors="replace")

    def msg(self, *args, kind=None):
        cmd = ["swaymsg", "-s", self.ipc, "-r"] + (["-t", kind] if kind else []) + list(args)
        out = subprocess.run(cmd, capture_output=True, timeout=TIMEOUT, env=self.env)
        if out.returncode != 0:
            raise Failure(f"{' '.join(cmd)} failed: {(out.stdout + out.stderr).decode(errors='replace').strip()}")
        return json.loads(out.stdout)

    def command(self, *args):
        for result in self.msg(*args):
            if not result.get("success"):
                raise Failure(f"swaymsg {' '.join(args)}: {result.get('error')}")

    def output(self):
        for o in self.msg(kind="get_outputs"):
            if o["name"] == OUTPUT and o.get("active"):
                return o
        return None

    def layout_size(self):
        rect = self.output()["rect"]
        return rect["width"], rect["height"]

    def views(self):
        """Every window sway manages, with its shell and app_id."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and "shell" in node:
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.msg(kind="get_tree"))
        return found

    def screenshot(self):
        out = subprocess.run(["grim", "-t", "ppm", "-"], capture_output=True, timeout=TIMEOUT, env=self.env)
        if out.returncode != 0:
            raise Failure(f"grim failed: {out.stderr.decode(errors='replace').strip()}")
        return Picture(out.stdout)

    def stop(self):
        terminate(self.proc)
        self.log.close()


# -------------------------------------------------------------- the editor


def cell_colours(image):
    return {c for row in image for c in row} | {BLACK}


class Geometry:
    """Where the magnified view lies on the output, in device pixels, read
    from the pixels of a shot: the start of each cell (its grid line) and
    the width of each grid line, along both axes."""

    def __init__(self, xs, ys, line_w, line_h):
        self.xs, self.ys, self.line_w, self.line_h = xs, ys, line_w, line_h

    @property
    def origin(self):
        return self.xs[0], self.ys[0]

    def cell_block(self, cx, cy):
        return self.xs[cx], self.ys[cy], self.xs[cx + 1], self.ys[cy + 1]

    def describe(self):
        widths = sorted({b - a for a, b in zip(self.xs, self.xs[1:])})
        heights = sorted({b - a for a, b in zip(self.ys, self.ys[1:])})
        return (
            f"view at {self.origin}, cells {widths} x {heights} px,"
            f" grid lines {sorted(set(self.line_w))} x {sorted(set(self.line_h))} px"
        )


def runs(values, colour):
    """(start, length) of each run of colour in a sequence of pixels."""
    found, start = [], None
    for i, v in enumerate(list(values) + [None]):
        if v == colour and start is None:
            start = i
        elif v != colour and start is not None:
            found.append((start, i - start))
            start = None
    return found


def measure_view(shot, area, scale):
    """The magnified view's geometry, or None when the shot does not show
    it (yet) in cells of the size the scale gives. Row 0 and column 0 of
    the image must be olive, as the checks leave them."""
    ax, ay, aw, ah = area
    span = 256 * scale
    for y in range(max(ay, 0), min(ay + ah, shot.height)):
        line = [run for run in runs((shot.px(x, y) for x in range(ax, ax + aw)), BLACK) if run[1] >= span - 2]
        if not line:
            continue
        x0 = ax + line[0][0]
        # The top grid line's thickness, then along the first cell row and
        # column: black runs are grid lines, olive runs are cells.
        top = runs((shot.px(x0 + int(4 * scale), yy) for yy in range(y, y + 4)), BLACK)
        left = runs((shot.px(xx, y + int(4 * scale)) for xx in range(x0, x0 + 4)), BLACK)
        if not top or not left:
            return None
        row_y, col_x = y + top[0][1], x0 + left[0][1]
        end_x, end_y = x0 + int(round(span)) + 2, y + int(round(span)) + 2
        across = [shot.px(x, row_y) for x in range(x0, min(end_x, shot.width))]
        down = [shot.px(col_x, yy) for yy in range(y, min(end_y, shot.height))]
        cols, rows = runs(across, BLACK), runs(down, BLACK)
        olive_x, olive_y = runs(across, OLIVE), runs(down, OLIVE)
        if len(cols) != 32 or len(rows) != 32 or len(olive_x) != 32 or len(olive_y) != 32:
            return None
        xs = [x0 + s for s, _ in cols] + [x0 + olive_x[-1][0] + olive_x[-1][1]]
        ys = [y + s for s, _ in rows] + [y + olive_y[-1][0] + olive_y[-1][1]]
        return Geometry(xs, ys, [n for _, n in cols], [n for _, n in rows])
    return None


class Editor:
    def __init__(self, sway, who, binary, workdir):
        self.sway = sway
        home = os.path.join(workdir, "editor")
        os.mkdir(home)
        # A copy the other user can surely read and run, wherever the build is.
        self.binary = os.path.join(home, "tesmora")
        shutil.copy2(binary, self.binary)
        os.chmod(self.binary, 0o755)
        env = editor_env({"PATH": os.environ.get("PATH", "/usr/bin:/bin")}, home)
        env.update(
            QT_QPA_PLATFORM="wayland",
            WAYLAND_DISPLAY=sway.display,
            XDG_RUNTIME_DIR=sway.runtime,
        )
        env.pop("DISPLAY", None)
        for root, dirs, files in os.walk(home):
            who.own(root)
            for name in dirs + files:
                who.own(os.path.join(root, name))
        self.log_path = os.path.join(workdir, "tesmora.log")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(
            [self.binary],
            env=env,
            cwd=home,
            stdin=subprocess.DEVNULL,
            stdout=self.log,
            stderr=subprocess.STDOUT,
            preexec_fn=die_with_parent,
            **who.popen_args(),
        )
        self.view = None
        self.geometry = None
        self.scale = 1

    def log_tail(self):
        with open(self.log_path, "rb") as f:
            return f.read()[-3000:].decode(errors="replace")

    def alive(self):
        if self.proc.poll() is not None:
            if 'platform plugin "wayland"' in self.log_tail():
                raise MissingPlugin()
            raise Failure(f"tesmora exited with status {self.proc.returncode}:\n{self.log_tail()}")
        return True

    def stop(self):
        terminate(self.proc)
        self.log.close()

    def mapped_libraries(self):
        with open(f"/proc/{self.proc.pid}/maps", encoding="utf-8") as maps:
            return {line.split()[-1] for line in maps if "/" in line}

    def qt_version(self):
        for path in self.mapped_libraries():
            found = re.search(r"libQt6Core\.so\.(\d+)\.(\d+)\.(\d+)$", path)
            if found:
                return tuple(int(n) for n in found.groups())
        raise Failure("cannot tell the Qt version: no libQt6Core.so.6.x.y mapped")

    def wait_for_window(self):
        def found():
            self.alive()
            views = [v for v in self.sway.views() if v.get("name", "").startswith("Tesmora")]
            return (views[0] if views else None), "no window titled Tesmora in sway's tree"

        self.view = wait_until(found, "the main window in sway's tree")

    def window_rect(self):
        """The window's rectangle on the output in device pixels."""
        rect = [v for v in self.sway.views() if v["id"] == self.view["id"]][0]["rect"]
        s = self.scale
        return (round(rect["x"] * s), round(rect["y"] * s), round(rect["width"] * s), round(rect["height"] * s))

    def set_scale(self, scale, settle):
        """Sets the output's scale, puts the window back at WINDOW_AT and
        waits until settle(shot) holds, which it returns."""
        self.sway.command("output", OUTPUT, "scale", f"{scale:g}")
        self.scale = scale
        self.sway.command(f"[con_id={self.view['id']}]", "move", "position", str(WINDOW_AT[0]), str(WINDOW_AT[1]))

        def settled():
            self.alive()
            rect = self.window_rect()
            if rect[:2] != (round(WINDOW_AT[0] * scale), round(WINDOW_AT[1] * scale)):
                return False, f"window at {rect[:2]}"
            return settle(self.sway.screenshot(), rect)

        return wait_until(settled, f"the window redrawn at scale {scale:g}")

    def locate(self, shot, rect):
        self.geometry = measure_view(shot, rect, self.scale)
        return self.geometry

    # Input ------------------------------------------------------------------

    def device_to_layout(self, dx, dy):
        """The layout position of the middle of device pixel (dx, dy)."""
        return (dx + 0.5) / self.scale, (dy + 0.5) / self.scale

    def move_device(self, pointer, dx, dy):
        pointer.move_to(*self.device_to_layout(dx, dy), self.sway.layout_size())

    def client_device(self, cx, cy):
        """Device pixel of client point (cx, cy), from the magnified view's
        place: the view stands at IMAGE2 in the client area."""
        ox, oy = self.geometry.origin
        return ox + round((cx - IMAGE2[0]) * self.scale), oy + round((cy - IMAGE2[1]) * self.scale)

    def cell_middle(self, cx, cy):
        x0, y0, x1, y1 = self.geometry.cell_block(cx, cy)
        return (x0 + x1) // 2, (y0 + y1) // 2

    def park(self, pointer):
        """Moves the pointer off the window: the compositor draws the cursor
        into every shot, over whatever lies under it."""
        pointer.move_to(PARK[0], PARK[1], self.sway.layout_size())

    def click_tool(self, pointer, name):
        bx, by = TOOL_BUTTONS[name]
        self.move_device(pointer, *self.client_device(PANEL3[0] + bx + 16, PANEL3[1] + by + 14))
        pointer.button(True)
        pointer.button(False)
        self.park(pointer)

    def actual_size_pixel(self, px, py):
        """Device pixel showing image pixel (px, py) on the actual-size view,
        at a whole scale."""
        ox, oy = self.client_device(*IMAGE1)
        s = int(self.scale)
        return ox + px * s, oy + py * s

    def keys(self, *args):
        out = subprocess.run(["wtype", *args], capture_output=True, timeout=TIMEOUT, env=self.sway.env)
        if out.returncode != 0:
            raise Failure(f"wtype {' '.join(args)} failed: {out.stderr.decode(errors='replace').strip()}")

    # What the screen shows ---------------------------------------------------

    def view_diff(self, shot, image):
        """How the magnified view (cell by cell, grid lines by their
        measured width) and, at a whole scale, the actual-size view differ
        from image."""
        g, diffs = self.geometry, []
        for cy in range(32):
            for cx in range(32):
                x0, y0, x1, y1 = g.cell_block(cx, cy)
                lw, lh = g.line_w[cx], g.line_h[cy]
                for y in range(y0, y1):
                    for x in range(x0, x1):
                        want = BLACK if x < x0 + lw or y < y0 + lh else image[cy][cx]
                        seen = shot.px(x, y)
                        if seen != want:
                            diffs.append(f"view cell ({cx},{cy}) device ({x},{y}) shows {seen}, want {want}")
                            break
                    else:
                        continue
                    break
        s = self.scale
        if s == int(s):
            s = int(s)
            ox, oy = self.client_device(*IMAGE1)
            for y in range(32 * s):
                for x in range(32 * s):
                    want, seen = image[y // s][x // s], shot.px(ox + x, oy + y)
                    if seen != want:
                        diffs.append(f"actual-size view ({x // s},{y // s}) device ({ox + x},{oy + y}) shows {seen}")
                        break
        return diffs

    def wait_for_image(self, image, what):
        state = {}

        def shown():
            self.alive()
            state["shot"] = self.sway.screenshot()
            diffs = self.view_diff(state["shot"], image)
            return (not diffs), describe_diff(diffs)

        wait_until(shown, what)
        return state["shot"]

    def save_window(self, shot, name):
        folder = os.environ.get("TESMORA_WAYLAND_SHOTS")
        if not folder or not os.path.exists(CONVERT):
            return
        os.makedirs(folder, exist_ok=True)
        x, y, w, h = self.window_rect()
        path = os.path.join(folder, name)
        subprocess.run(
            [CONVERT, "ppm:-", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path], input=shot.ppm, timeout=TIMEOUT, check=True
        )
        print(f"   saved {path}")


# ------------------------------------------------------------------ checks


def check_start(editor, pointer, app_id):
    editor.wait_for_window()
    editor.park(pointer)
    view = editor.view
    if view.get("shell") != "xdg_shell":
        raise Failure(f"the window's shell is {view.get('shell')!r}, want 'xdg_shell' (a native Wayland window)")
    if view.get("app_id") != app_id:
        raise Failure(f"the window's app_id is {view.get('app_id')!r}, want {app_id!r} (its desktop file's name)")
    others = [v for v in editor.sway.views() if v.get("shell") != "xdg_shell"]
    if others:
        raise Failure(f"windows not on xdg_shell: {[(v.get('name'), v.get('shell')) for v in others]}")
    libraries = editor.mapped_libraries()
    platforms = sorted(os.path.basename(p) for p in libraries if "/platforms/" in p)
    if not any("wayland" in p for p in platforms) or any("xcb" in p for p in platforms):
        raise Failure(f"the editor's platform plugins are {platforms}, want Qt's wayland plugin alone")
    shot = editor.set_scale(1, lambda shot, rect: (editor.locate(shot, rect), "view not found"))
    g = editor.geometry
    if {b - a for a, b in zip(g.xs, g.xs[1:])} != {8} or set(g.line_w) != {1}:
        raise Failure(f"at scale 1: {g.describe()}, want 8-pixel cells and 1-pixel grid lines")
    editor.wait_for_image(blank_image(), "both views blank at scale 1")
    print(f"   app_id {view['app_id']}, shell {view['shell']}, plugin {', '.join(platforms)}; {g.describe()}")
    return shot


def stroke(editor, pointer, cells):
    """Presses on the first cell, moves through the rest and releases;
    each step waits until the pen's pixel shows on the actual-size view (the
    cursor hides the magnified cell), so no move is merged."""
    editor.move_device(pointer, *editor.cell_middle(*cells[0]))
    pointer.button(True)
    for cx, cy in cells[1:]:
        editor.move_device(pointer, *editor.cell_middle(cx, cy))

        def reached():
            editor.alive()
            seen = editor.sway.screenshot().px(*editor.actual_size_pixel(cx, cy))
            return seen == BLACK, f"pixel ({cx},{cy}) shows {seen}"

        wait_until(reached, f"the pen to reach ({cx},{cy})")
    pointer.button(False)
    editor.park(pointer)


def check_drawing(editor, pointer):
    editor.click_tool(pointer, "dot")
    path = [(3, 4), (4, 4), (5, 4), (5, 5), (6, 6), (7, 7), (7, 8)]
    stroke(editor, pointer, path)
    with_stroke = blank_image()
    for cx, cy in path:
        with_stroke[cy][cx] = BLACK
    editor.wait_for_image(with_stroke, "the pen stroke through every pointer cell and nothing else")

    # The tool click is the checkpoint Undo goes back to.
    editor.click_tool(pointer, "rects")
    editor.move_device(pointer, *editor.cell_middle(10, 6))
    pointer.button(True)
    editor.move_device(pointer, *editor.cell_middle(13, 9))
    editor.move_device(pointer, *editor.cell_middle(16, 11))

    def previewed():
        # Along the top edge, well away from the cursor at the far corner;
        # the preview is dotted, every other pixel.
        editor.alive()
        shot = editor.sway.screenshot()
        changed = [cx for cx in range(10, 16) if shot.px(*editor.cell_middle(cx, 6)) != OLIVE]
        return len(changed) >= 3, f"top edge cells changed: {changed}"

    # The preview shows while the button is held: the checks below would
    # see a trace of it.
    wait_until(previewed, "the rectangle's preview during the drag")
    pointer.button(False)
    editor.park(pointer)
    with_rect = copy_image(with_stroke)
    fill(with_rect, 10, 6, 16, 11, BLACK)
    fill(with_rect, 11, 7, 15, 10, OLIVE)
    shot = editor.wait_for_image(with_rect, "the rectangle (10,6)-(16,11) and no trace of its preview")
    editor.save_window(shot, "wayland-scale1.png")

    editor.keys("-M", "ctrl", "-k", "z", "-m", "ctrl")
    editor.wait_for_image(with_stroke, "Ctrl+Z to take the rectangle back to the tool click")
    return with_stroke


def check_scale2(editor, pointer, image):
    def drawn(shot, rect):
        g = editor.locate(shot, rect)
        if g is None:
            return False, "view not found"
        if {b - a for a, b in zip(g.xs, g.xs[1:])} != {16} or set(g.line_w) != {2} or set(g.line_h) != {2}:
            return False, g.describe()
        return shot, ""

    editor.set_scale(2, drawn)
    editor.wait_for_image(image, "both views in exact 2 x 2 blocks at scale 2")
    editor.click_tool(pointer, "dot")
    path = [(20, 20), (21, 20), (22, 21), (22, 22)]
    stroke(editor, pointer, path)
    image = copy_image(image)
    for cx, cy in path:
        image[cy][cx] = BLACK
    shot = editor.wait_for_image(image, "the pen stroke at scale 2")
    editor.save_window(shot, "wayland-scale2.png")
    print(f"   {editor.geometry.describe()}")
    return image


def edge_cases(editor, cell):
    """The device pixels at a cell's edges, with what each is called."""
    x0, y0, x1, y1 = editor.geometry.cell_block(*cell)
    mx, my = (x0 + x1) // 2, (y0 + y1) // 2
    return [
        ("last column", (x1 - 1, my)),
        ("last row", (mx, y1 - 1)),
        ("last column and row", (x1 - 1, y1 - 1)),
        ("first column and row", (x0, y0)),
    ]


def check_clicks_on_edges(editor, pointer, image, cells):
    """Clicks the pen on each cell's first and last device pixels; each
    click must paint exactly its cell. Every case is tried and reported."""
    failures = []
    for cell in cells:
        for what, (dx, dy) in edge_cases(editor, cell):
            editor.click_tool(pointer, "dot")  # the checkpoint Ctrl+Z returns to
            editor.move_device(pointer, dx, dy)
            pointer.button(True)
            pointer.button(False)
            editor.park(pointer)
            lx, ly = editor.device_to_layout(dx, dy)
            label = f"cell {cell} {what}: device ({dx},{dy}), layout ({lx:.3f},{ly:.3f})"

            def changed():
                editor.alive()
                shot = editor.sway.screenshot()
                return (editor.view_diff(shot, image) and shot), "nothing painted yet"

            shot = wait_until(changed, f"a dot from the click on {label}")
            want = copy_image(image)
            want[cell[1]][cell[0]] = BLACK
            # The dot may still be on its way to the screen; give it a moment.
            deadline = time.monotonic() + 0.5
            while editor.view_diff(shot, want) and time.monotonic() < deadline:
                time.sleep(0.05)
                shot = editor.sway.screenshot()
            painted = sorted(
                (cx, cy)
                for cy in range(32)
                for cx in range(32)
                if image[cy][cx] != BLACK and shot.px(*editor.cell_middle(cx, cy)) == BLACK
            )
            if painted == [cell] and not editor.view_diff(shot, want):
                print(f"   ok   {label}")
            else:
                print(f"   FAIL {label}: painted {painted}, want [{cell}]")
                failures.append(f"{label} painted {painted}")
            editor.keys("-M", "ctrl", "-k", "z", "-m", "ctrl")
            editor.wait_for_image(image, "Ctrl+Z to take the dot back")
    if failures:
        raise Failure("clicks on a cell's edge landed elsewhere: " + "; ".join(failures))


def check_edges_at_scale2(editor, pointer, image):
    def drawn(shot, rect):
        g = editor.locate(shot, rect)
        ok = g is not None and {b - a for a, b in zip(g.xs, g.xs[1:])} == {16} and set(g.line_w) == {2}
        return ok, (g.describe() if g else "view not found")

    editor.set_scale(2, drawn)
    editor.wait_for_image(image, "both views at scale 2")
    check_clicks_on_edges(editor, pointer, image, [(9, 14), (25, 3)])


def check_fractional(editor, pointer, image, compositor_globals):
    """At scale 1.5 each cell must be a block of whole device pixels with no
    blended colours, and a click anywhere on it must land on it. Returns why
    that was not checked, or None; the window's picture is taken either way."""
    version = editor.qt_version()
    reason = None
    if version < (6, 5):
        reason = (
            f"Qt {'.'.join(map(str, version))} cannot draw at fractional scales on Wayland (from Qt 6.5);"
            " the compositor shrinks a doubled picture, so the views are blurred"
        )
    elif "wp_fractional_scale_manager_v1" not in compositor_globals:
        reason = "this sway does not offer wp_fractional_scale_manager_v1 (sway 1.8 or later does)"

    last = {}

    def drawn(shot, rect):
        if reason:
            # Only the picture is wanted, once the window has stopped changing:
            # a blurred view measures as nothing.
            x, y, w, h = rect
            window = b"".join(shot.row(x, j, w) for j in range(y, y + h))
            steady = window == last.get("window")
            last["window"] = window
            return (steady and shot), "the window still changing"
        g = editor.locate(shot, rect)
        if g is None:
            return False, "view not found as crisp cells"
        if {b - a for a, b in zip(g.xs, g.xs[1:])} != {12} or {b - a for a, b in zip(g.ys, g.ys[1:])} != {12}:
            return False, g.describe()
        return shot, ""

    shot = editor.set_scale(1.5, drawn)
    if reason:
        editor.save_window(shot, "wayland-scale1.5.png")
        x, y, w, h = editor.window_rect()
        allowed = cell_colours(image)
        blended = {shot.px(i, j) for j in range(y, y + h) for i in range(x, x + w)} - allowed
        return f"{reason} ({len(blended)} colours in the window beyond the image's)"
    g = editor.geometry
    if not set(g.line_w) <= {1, 2} or not set(g.line_h) <= {1, 2}:
        raise Failure(f"at scale 1.5: {g.describe()}")
    x0, y0 = g.origin
    allowed = cell_colours(image)
    blended = sorted({shot.px(x, y) for y in range(y0, g.ys[-1]) for x in range(x0, g.xs[-1])} - allowed)
    if blended:
        raise Failure(f"at scale 1.5 the view holds blended colours {blended[:6]}; it is not drawn crisp")
    editor.wait_for_image(image, "the view in exact 12-pixel cells at scale 1.5")
    shot = editor.sway.screenshot()
    editor.save_window(shot, "wayland-scale1.5.png")
    print(f"   {g.describe()}")
    check_clicks_on_edges(editor, pointer, image, [(9, 14), (26, 5)])
    return None


# -------------------------------------------------------------------- main


def main():
    args = sys.argv[1:]
    if len(args) < 2 or any(p not in PARTS for p in args[2:]):
        print(__doc__, file=sys.stderr)
        return 2
    binary, app_id = os.path.abspath(args[0]), args[1]
    parts = args[2:] or list(PARTS)
    code = missing_tools_exit_code(NEEDED)
    if code is not None:
        return code
    try:
        who = RunAs()
    except LookupError as e:
        print(f"SKIP: {e}")
        return SKIPPED

    # A folder the other user can reach: /tmp when TMPDIR lies somewhere private.
    base = tempfile.gettempdir()
    if who.switch and not os.stat(base).st_mode & 0o001:
        base = "/tmp"
    workdir = os.path.realpath(tempfile.mkdtemp(prefix="tesmora-wayland-", dir=base))
    os.chmod(workdir, 0o755)
    sway = editor = pointer = keyboard = None
    step = "starting sway"
    started = clock = time.monotonic()

    def done(name):
        nonlocal clock
        print(f"ok   {name} ({time.monotonic() - clock:.1f} s)", flush=True)
        clock = time.monotonic()

    try:
        sway = Sway(workdir, who)
        pointer = VirtualPointer(os.path.join(sway.runtime, sway.display))
        # A keyboard that stays for the whole run: the seat keeps offering
        # one, so no key is lost while a client picks a new keyboard up.
        keyboard = subprocess.Popen(
            ["wtype", "-s", str(int(TIMEOUT * 20 * 1000))], env=sway.env, preexec_fn=die_with_parent
        )
        editor = Editor(sway, who, binary, workdir)
        done(f"sway as {who.name}, a virtual pointer and keyboard")
        step = "start-up on the wayland plugin: xdg_shell, app_id"
        check_start(editor, pointer, app_id)
        done(step)
        image = blank_image()
        if "drawing" in parts:
            step = "scale 1: pen stroke, rectangle and no trace of its preview, Ctrl+Z"
            image = check_drawing(editor, pointer)
            done(step)
        if "scale2" in parts:
            step = "scale 2: exact 2 x 2 blocks, pen stroke"
            image = check_scale2(editor, pointer, image)
            done(step)
        if "fractional" in parts:
            step = "scale 1.5: exact 12-pixel cells, clicks on a cell's edges"
            skipped = check_fractional(editor, pointer, image, pointer.globals)
            if skipped:
                print(f"skip {step}: {skipped}", flush=True)
                clock = time.monotonic()
            else:
                done(step)
        if "edges" in parts:
            step = "scale 2: clicks on a cell's first and last screen pixel"
            check_edges_at_scale2(editor, pointer, image)
            done(step)
        print(f"PASS in {time.monotonic() - started:.1f} s")
        return 0
    except MissingPlugin:
        message = "Qt's wayland platform plugin is missing (qt6-wayland; scripts/setup.sh test installs it)"
        if os.environ.get("CI", "").lower() in ("1", "true", "yes"):
            print(f"FAIL: {message}", file=sys.stderr)
            return 1
        print(f"SKIP: {message}")
        return SKIPPED
    except (Failure, subprocess.TimeoutExpired, OSError) as e:
        print(f"FAIL [{step}]: {e}", file=sys.stderr)
        if sway is not None and sway.proc.poll() is None:
            try:
                png = os.path.join(os.getcwd(), "wayland-failure.png")
                sway.screenshot().save_png(png)
                print(f"     screen at the failure: {png}", file=sys.stderr)
            except (Failure, subprocess.TimeoutExpired, OSError):
                pass
        if editor is not None:
            print("     tesmora's output:\n" + editor.log_tail(), file=sys.stderr)
        if sway is not None:
            print("     sway's output (end):\n" + sway.log_tail()[-1500:], file=sys.stderr)
        return 1
    finally:
        if editor is not None:
            editor.stop()
        if keyboard is not None:
            terminate(keyboard)
        if pointer is not None:
            pointer.close()
        if sway is not None:
            sway.stop()
        if not os.environ.get("TESMORA_E2E_KEEP"):
            shutil.rmtree(workdir, ignore_errors=True)
        else:
            print(f"kept {workdir}")


if __name__ == "__main__":
    sys.exit(main())
