#!/usr/bin/env python3
"""Clicks land on the cell that shows under them on a scaled screen.

The real tesmora binary on its own Xvfb with QT_SCALE_FACTOR 2, 1.5 and
1.25. Which screen pixels show which cell is read off the screen itself
(the grid lines), never computed from the scale. Then every screen pixel on
the edges of a few cells, the view's outer corners among them, is hovered
and clicked with the pen: the coordinate labels must name that cell and the
click must paint it and nothing else. A drag inside one cell and a rectangle
pressed and released on cells' last screen pixels complete it.

Usage: scale_click_test.py PATH_TO_TESMORA [SCALE ...]
Exit status 0 on success, 1 on a failure, 77 when the tools are missing
outside CI.
"""

import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time

from harness.needed_tools import missing_tools_exit_code
from harness.pictures import BLACK, CONVERT, IMPORT, OLIVE
from harness.waiting import Failure, wait_until
from harness.window_layout import PANEL3, TOOL_BUTTONS
from harness.x11 import XServer
from harness.x11_editor import Editor

NEEDED = ["Xvfb", "xdotool", "xprop", IMPORT, CONVERT]
SCALES = ("2", "1.5", "1.25")
# The cells whose every edge pixel is clicked: the view's outer corners,
# where the view meets its panel, and one in the middle.
EDGE_CELLS = ((0, 0), (31, 31), (14, 17))
# Somewhere else to move to first, so the labels must change to be right.
ELSEWHERE = (22, 5)
# How long a wrong outcome is given to become right: events are handled in
# order, so a right answer shows well before this.
SETTLE = 1.0
LABELS = (300, 256, 64, 15)  # both coordinate labels, client coordinates at scale 1


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_char)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


class Region:
    """Part of the screen in RGB, addressed in screen coordinates."""

    def __init__(self, x, y, w, h, rgb):
        self.x, self.y, self.width, self.height, self.data = x, y, w, h, rgb

    def px(self, x, y):
        i = ((y - self.y) * self.width + x - self.x) * 3
        return tuple(self.data[i : i + 3])

    def row(self, x, y, n):
        i = ((y - self.y) * self.width + x - self.x) * 3
        return self.data[i : i + 3 * n]


class Grabber:
    """Reads screen pixels straight from the X server: hundreds of looks at
    a small part of the screen, where a whole-screen import each time would
    take minutes."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 2
        self.x11.XGetImage.argtypes += [ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise Failure(f"cannot open display {display}")
        self.root = self.x11.XDefaultRootWindow(self.display)

    def grab(self, x, y, w, h):
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self.x11.XGetImage(self.display, self.root, x, y, w, h, all_planes, z_pixmap)
        if not image:
            raise Failure("XGetImage failed")
        try:
            im = image.contents
            if im.bits_per_pixel != 32 or im.byte_order != 0:
                raise Failure(f"unexpected screen format: {im.bits_per_pixel} bits, byte order {im.byte_order}")
            raw = ctypes.string_at(im.data, im.bytes_per_line * h)
        finally:
            self.x11.XDestroyImage(image)
        rgb = bytearray(w * h * 3)
        for j in range(h):
            line = raw[j * im.bytes_per_line : j * im.bytes_per_line + 4 * w]
            out = rgb[j * w * 3 : (j + 1) * w * 3]
            out[0::3], out[1::3], out[2::3] = line[2::4], line[1::4], line[0::4]
            rgb[j * w * 3 : (j + 1) * w * 3] = out
        return Region(x, y, w, h, bytes(rgb))

    def close(self):
        self.x11.XCloseDisplay(self.display)


def runs_of(values, is_black):
    """Starts of the runs of black along a line of pixels."""
    starts, inside = [], False
    for i, v in enumerate(values):
        if is_black(v) and not inside:
            starts.append(i)
        inside = is_black(v)
    return starts


class Layout:
    """Where each cell of the magnified view shows on screen, from its grid."""

    def __init__(self, shot, window):
        wx, wy, ww, wh = window
        top = left = None
        for y in range(wy, wy + wh):
            row = shot.row(wx, y, ww)
            run = 0
            for i in range(ww):
                run = run + 1 if tuple(row[3 * i : 3 * i + 3]) == BLACK else 0
                if run >= 200:
                    top, left = y, wx + i - run + 1
                    break
            if top is not None:
                break
        if top is None:
            raise Failure("the magnified view's grid is not on screen")
        # A row and a column inside the first cells, clear of grid lines.
        inner_y = next(y for y in range(top, top + 64) if shot.px(left + 4, y) == OLIVE)
        inner_x = next(x for x in range(left, left + 64) if shot.px(x, top + 4) == OLIVE)
        self.xs = self.bounds([shot.px(x, inner_y) for x in range(left, left + 700)], left)
        self.ys = self.bounds([shot.px(inner_x, y) for y in range(top, top + 700)], top)

    @staticmethod
    def bounds(line, origin):
        """32 cells' first screen pixels and the pixel after the last."""
        starts = runs_of(line, lambda v: v == BLACK)[:32]
        if len(starts) != 32:
            raise Failure(f"found {len(starts)} grid lines, want 32")
        end = starts[-1]
        while line[end] in (BLACK, OLIVE):
            end += 1
        return [origin + s for s in starts] + [origin + end]

    def span(self, cell):
        cx, cy = cell
        return self.xs[cx], self.ys[cy], self.xs[cx + 1] - 1, self.ys[cy + 1] - 1

    def centre(self, cell):
        x0, y0, x1, y1 = self.span(cell)
        return (x0 + x1 + 1) // 2, (y0 + y1 + 1) // 2

    def edge_pixels(self, cell):
        x0, y0, x1, y1 = self.span(cell)
        return [(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1) if x in (x0, x1) or y in (y0, y1)]

    def painted(self, shot):
        """The cells that do not show olive, with what they show."""
        return {
            (cx, cy): shot.px(*self.centre((cx, cy)))
            for cy in range(32)
            for cx in range(32)
            if shot.px(*self.centre((cx, cy))) != OLIVE
        }


class Run:
    def __init__(self, x, binary, workdir, scale):
        self.scale = float(scale)
        self.editor = Editor(x, binary, workdir, extra_env={"QT_SCALE_FACTOR": scale})
        self.x = x
        self.editor.wait_for_main_window()
        window = x.geometry(self.editor.window)

        def drawn():
            try:
                return Layout(x.screenshot(), window), ""
            except (Failure, StopIteration) as e:
                return None, str(e)

        self.layout = wait_until(drawn, "the magnified view on screen")
        # The client area's top-left on screen, from the view's known place.
        view_x, view_y = self.layout.xs[0], self.layout.ys[0]
        lx, ly, lw, lh = LABELS
        s = self.scale
        self.labels = (
            int(view_x + (lx - 16) * s) - 2,
            int(view_y + (ly - 16) * s) - 2,
            int(lw * s) + 4,
            int(lh * s) + 4,
        )
        self.label_shots = {}
        self.wrong = []
        # The view and the labels, all a check needs to look at.
        self.region = (view_x - 2, view_y - 2, int(360 * s), int(262 * s))
        self.grabber = Grabber(x.display)
        self.undo_first = False
        self.editor.focus()

    def stop(self):
        self.grabber.close()
        self.editor.stop()

    def look(self):
        return self.grabber.grab(*self.region)

    def label_pixels(self, shot):
        x, y, w, h = self.labels
        return b"".join(shot.row(x, y + j, w) for j in range(h))

    def act(self, *steps):
        """One xdotool call; Undo first when the last one painted, so the
        image is blank again before these steps are handled."""
        undo = ["key", "ctrl+z"] if self.undo_first else []
        self.x.xdo(*undo, *steps)
        self.undo_first = False

    def labels_for(self, cell):
        """What the labels show for a cell, the pointer on its middle."""
        if cell not in self.label_shots:
            self.act("mousemove", "--sync", *self.layout.centre(ELSEWHERE), "mousemove", "--sync", *self.layout.centre(cell))

            def steady():
                first = self.label_pixels(self.look())
                time.sleep(0.1)
                return (first if self.label_pixels(self.look()) == first else None), "still changing"

            time.sleep(0.2)
            self.label_shots[cell] = wait_until(steady, f"the labels for {cell}")
        return self.label_shots[cell]

    def outcome(self, want_cells, want_labels):
        """Waits for the screen to show want_cells painted (and the labels),
        or for SETTLE to pass; returns what was seen."""
        deadline = time.monotonic() + SETTLE
        while True:
            shot = self.look()
            cells = set(self.layout.painted(shot))
            labels = self.label_pixels(shot)
            if (cells == want_cells and (want_labels is None or labels == want_labels)) or time.monotonic() > deadline:
                self.undo_first = bool(cells)
                return cells, labels

    def click_every_edge_pixel(self, cell):
        want_labels = self.labels_for(cell)
        for px, py in self.layout.edge_pixels(cell):
            self.act("mousemove", "--sync", *self.layout.centre(ELSEWHERE), "mousemove", "--sync", px, py, "click", "1")
            cells, labels = self.outcome({cell}, want_labels)
            if cells != {cell} or labels != want_labels:
                what = "painted " + (", ".join(map(str, sorted(cells))) if cells else "nothing")
                if labels != want_labels:
                    what += ", labels wrong"
                self.wrong.append(f"screen ({px},{py}) of cell {cell}: {what}")

    def drag_inside_one_cell(self, cell):
        x0, y0, x1, y1 = self.layout.span(cell)
        self.act("mousemove", "--sync", x0, y0, "mousedown", "1", "mousemove", "--sync", x1, y1, "mouseup", "1")
        cells, _ = self.outcome({cell}, None)
        if cells != {cell}:
            self.wrong.append(f"drag from the first to the last screen pixel of {cell} painted {sorted(cells)}")

    def rectangle_on_last_pixels(self, first, last):
        self.act("mousemove", "--sync", *self.tool_button("rects"), "click", "1")
        _, _, x1, y1 = self.layout.span(first)
        _, _, x2, y2 = self.layout.span(last)
        self.act("mousemove", "--sync", x1, y1, "mousedown", "1", "mousemove", "--sync", x2, y2, "mouseup", "1")
        want = {
            (cx, cy)
            for cy in range(first[1], last[1] + 1)
            for cx in range(first[0], last[0] + 1)
            if cx in (first[0], last[0]) or cy in (first[1], last[1])
        }
        cells, _ = self.outcome(want, None)
        if cells != want:
            self.wrong.append(
                f"rectangle {first}-{last} on last screen pixels: extra {sorted(cells - want)[:4]},"
                f" missing {sorted(want - cells)[:4]}"
            )

    def tool_button(self, name):
        bx, by = TOOL_BUTTONS[name]
        s = self.scale
        return (
            int(self.layout.xs[0] + (PANEL3[0] + bx + 16 - 16) * s),
            int(self.layout.ys[0] + (PANEL3[1] + by + 14 - 16) * s),
        )


def run_scale(x, binary, workdir, scale):
    os.makedirs(workdir)
    run = Run(x, binary, workdir, scale)
    try:
        clicks = 0
        for cell in EDGE_CELLS:
            clicks += len(run.layout.edge_pixels(cell))
            run.click_every_edge_pixel(cell)
        run.drag_inside_one_cell((5, 5))
        run.rectangle_on_last_pixels((3, 3), (8, 6))
        cell_w = run.layout.xs[1] - run.layout.xs[0]
        print(f"   scale {scale}: cells {cell_w} screen pixels wide; {clicks} edge clicks, {len(run.wrong)} wrong")
        return run.wrong
    finally:
        run.stop()


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    scales = sys.argv[2:] or SCALES
    code = missing_tools_exit_code(NEEDED)
    if code is not None:
        return code
    workdir = os.path.realpath(tempfile.mkdtemp(prefix="tesmora-scale-"))
    x = None
    failures = []
    started = time.monotonic()
    try:
        x = XServer(workdir, screen="1400x1000x24")
        for scale in scales:
            clock = time.monotonic()
            wrong = run_scale(x, binary, os.path.join(workdir, scale), scale)
            print(f"{'ok  ' if not wrong else 'FAIL'} scale {scale} ({time.monotonic() - clock:.1f} s)", flush=True)
            failures += [f"scale {scale}: {w}" for w in wrong]
    except (Failure, subprocess.TimeoutExpired) as e:
        failures.append(str(e))
    finally:
        if x is not None:
            x.stop()
        shutil.rmtree(workdir, ignore_errors=True)
    if failures:
        print(f"FAIL: {len(failures)} wrong", file=sys.stderr)
        for f in failures[:40]:
            print("   " + f, file=sys.stderr)
        return 1
    print(f"PASS in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
