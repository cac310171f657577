"""The real program on a headless sway, through Qt's wayland plugin: a
copy of the binary the compositor's user can run, the window found in sway's
tree, the pointer moved in device pixels and the magnified view measured
from the pixels grim reads back, at whatever scale the output has."""

import os
import re
import shutil
import subprocess

from .editor_env import editor_env
from .pictures import BLACK, CONVERT, OLIVE, describe_diff
from .processes import die_with_parent, terminate
from .wayland import OUTPUT, TIMEOUT
from .waiting import Failure, wait_until
from .window_layout import IMAGE1, IMAGE2, PANEL3, TOOL_BUTTONS

# The window's top-left in logical pixels: whole device pixels at 1, 1.5 and 2.
WINDOW_AT = (20, 20)
# Where the pointer rests between checks, off the window.
PARK = (4, 4)


class MissingPlugin(Exception):
    """Qt's wayland platform plugin is not installed."""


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
