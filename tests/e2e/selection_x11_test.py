#!/usr/bin/env python3
"""The selection in the real tesmora binary on its own Xvfb, as a person uses
it: a face drawn, one eye selected with 9 and dragged two pixels right, a
wheel copied with a Ctrl + drag, a small picture pasted from another program
(xclip) and a line drawn across a selection's edge.

Pointer and keys go in through xdotool; what is checked is what the screen
shows. Both views must show the image exactly, the magnified view's cells
whatever the selection's outline does on the grid lines around them, and
the outline must show, on the magnified view alone, wherever the selection
is. Every wait polls for a condition with a deadline.

Usage: selection_x11_test.py PATH_TO_TESMORA
Exit status 0 on success, 1 on a failure, 77 when the tools are missing
outside CI (in CI, CI=true, missing tools are a failure).
"""

import os
import subprocess
import sys
import tempfile
import time

from harness.needed_tools import missing_tools_exit_code
from harness.pictures import BLACK, CONVERT, IMPORT, OLIVE, WHITE, copy_image, describe_diff, fill
from harness.processes import remove_workdir, terminate
from harness.waiting import TIMEOUT, Failure, wait_until
from harness.window_layout import IMAGE1, IMAGE2
from harness.x11 import XServer
from harness.x11_editor import Editor, drag

NEEDED = ["Xvfb", "xdotool", "xprop", "xclip", IMPORT, CONVERT]

RED = (255, 0, 0)
BLUE = (0, 0, 255)


# ------------------------------------------------------------------ what the screen shows


def actual_size(editor, shot):
    """The image as the actual-size view shows it."""
    ox, oy = editor.point(*IMAGE1)
    return [[shot.px(ox + x, oy + y) for x in range(32)] for y in range(32)]


def cells_diff(editor, shot, image):
    """How the views differ from image, the grid lines of the magnified view
    left out: the selection's outline lies on them."""
    diffs = []
    ox, oy = editor.point(*IMAGE1)
    for y in range(32):
        for x in range(32):
            if shot.px(ox + x, oy + y) != image[y][x]:
                diffs.append(f"Image1 ({x},{y}) shows {shot.px(ox + x, oy + y)}, want {image[y][x]}")
    ox, oy = editor.point(*IMAGE2)
    for vy in range(256):
        if vy % 8 == 0:
            continue
        row = shot.row(ox, oy + vy, 256)
        for px in range(32):
            want = bytes(image[vy // 8][px]) * 7
            if row[3 * (8 * px + 1) : 3 * (8 * px + 8)] != want:
                diffs.append(f"Image2 cell ({px},{vy // 8}) row {vy % 8} is not {image[vy // 8][px]}")
                break  # one per row keeps the report short
    return diffs


def outline_sides(editor, shot, box):
    """The colours on each grid line round box (x0, y0, x1, y1, pixels
    included), as the magnified view shows them."""
    x0, y0, x1, y1 = box
    ox, oy = editor.point(*IMAGE2)
    clamp = lambda v: min(v, 255)  # the image's far edge is the view's last pixel
    top, bottom, left, right = clamp(8 * y0), clamp(8 * (y1 + 1)), clamp(8 * x0), clamp(8 * (x1 + 1))
    return {
        "top": {shot.px(ox + vx, oy + top) for vx in range(left, right + 1)},
        "bottom": {shot.px(ox + vx, oy + bottom) for vx in range(left, right + 1)},
        "left": {shot.px(ox + left, oy + vy) for vy in range(top, bottom + 1)},
        "right": {shot.px(ox + right, oy + vy) for vy in range(top, bottom + 1)},
    }


def outline_missing(editor, shot, box):
    """The sides of box that show no dashes: black and white both."""
    return [side for side, seen in outline_sides(editor, shot, box).items() if not {BLACK, WHITE} <= seen]


def wait_for_selection(editor, image, box, what):
    """Both views show image, and the outline goes round box."""

    def shown():
        editor.alive()
        shot = editor.x.screenshot()
        diffs = cells_diff(editor, shot, image)
        if diffs:
            return False, describe_diff(diffs)
        missing = outline_missing(editor, shot, box)
        return (not missing), f"no dashes on the {', '.join(missing)} of {box}"

    wait_until(shown, what)


def wait_for_exactly(editor, image, what):
    """Both views show image and nothing else: no outline on the grid."""
    editor.wait_for_image(image, what)


# ------------------------------------------------------------------ the image as each step leaves it


def moved(image, box, dx, dy, copy=False):
    """A selected box of pixels moved (or copied) by dx, dy: olive in it is
    see-through, and a move leaves olive behind."""
    x0, y0, x1, y1 = box
    out = copy_image(image)
    if not copy:
        fill(out, x0, y0, x1, y1, OLIVE)
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            c = image[y][x]
            if c != OLIVE and 0 <= x + dx < 32 and 0 <= y + dy < 32:
                out[y + dy][x + dx] = c
    return out


def pasted(image, picture):
    out = copy_image(image)
    for y, row in enumerate(picture):
        for x, c in enumerate(row):
            if c is not None:
                out[y][x] = c
    return out


# ------------------------------------------------------------------ the steps


def start(editor):
    editor.wait_for_main_window()

    def placed():
        (wx, wy, ww, wh), menu_height, _ = editor.measure()
        return (menu_height is not None and (wx, wy, menu_height)), "the magnified view not found in the window's pixels"

    wx, wy, menu_height = wait_until(placed, "the window to be drawn")
    editor.client = (wx, wy + menu_height)


def click(editor, px, py):
    editor.move(*editor.image_point(px, py))
    editor.x.xdo("click", "1")


def draw_face(editor):
    """A round head with two square eyes and a mouth, and a wheel beside it:
    shapes the tools draw, read back from the screen once both views agree."""
    editor.keys("5")  # 楕円
    drag(editor, [(2, 2), (21, 21)])
    drag(editor, [(23, 23), (29, 29)])
    editor.keys("4")  # 塗り四角
    drag(editor, [(6, 7), (8, 9)])
    drag(editor, [(13, 7), (15, 9)])
    editor.keys("2")  # ライン, which leaves out its last pixel
    drag(editor, [(7, 15), (16, 15)])
    editor.keys("1")
    click(editor, 26, 26)
    state = {}

    def drawn():
        editor.alive()
        shot = editor.x.screenshot()
        image = actual_size(editor, shot)
        wanted = [(x, y) for x in (6, 8, 13, 15) for y in (7, 9)] + [(7, 15), (15, 15), (26, 26), (11, 2)]
        # The dot in the wheel comes last: once it shows, all is drawn.
        if any(image[y][x] != BLACK for x, y in wanted) or image[15][16] != OLIVE:
            return False, "the eyes, the mouth, the head's top and the wheel's dot are not all shown yet"
        diffs = editor.view_diff(shot, image)
        state["image"] = image
        return (not diffs), describe_diff(diffs)

    wait_until(drawn, "the face and the wheel on both views")
    image = state["image"]
    # The right eye stands alone in olive inside the head, where it can move.
    for x in range(12, 19):
        for y in range(6, 11):
            if not (13 <= x <= 15 and 7 <= y <= 9) and image[y][x] != OLIVE:
                raise Failure(f"({x},{y}) beside the right eye is {image[y][x]}, not olive")
    return image


def move_the_eye(editor, image):
    editor.keys("9")
    drag(editor, [(13, 7), (15, 9)])
    wait_for_selection(editor, image, (13, 7, 15, 9), "the right eye selected, the outline round it")
    drag(editor, [(14, 8), (15, 8), (16, 8)])
    image = moved(image, (13, 7, 15, 9), 2, 0)
    wait_for_selection(editor, image, (15, 7, 17, 9), "the eye two pixels right, the outline with it")
    editor.keys("Return")  # put down where it is, still selected
    wait_for_selection(editor, image, (15, 7, 17, 9), "the eye put down, still selected")
    return image


def copy_the_wheel(editor, image):
    editor.click_tool("rectsel")
    drag(editor, [(23, 23), (29, 29)])
    wait_for_selection(editor, image, (23, 23, 29, 29), "the wheel selected")
    editor.move(*editor.image_point(26, 26))
    editor.x.xdo("keydown", "ctrl", "mousedown", "1")
    for p in [(22, 25), (18, 24), (16, 23)]:
        editor.move(*editor.image_point(*p))
    editor.x.xdo("mouseup", "1", "keyup", "ctrl")
    image = moved(image, (23, 23, 29, 29), -10, -3, copy=True)
    wait_for_selection(editor, image, (13, 20, 19, 26), "a copy of the wheel over the chin, the head showing through it")
    return image


def paste_from_another_program(editor, workdir, image):
    # Red on top, blue at the bottom, transparent between.
    path = os.path.join(workdir, "small.png")
    subprocess.run(
        [CONVERT, "-size", "12x12", "xc:none", "-fill", "#ff0000", "-draw", "rectangle 0,0 11,1",
         "-fill", "#0000ff", "-draw", "rectangle 0,10 11,11", f"PNG32:{path}"],
        check=True, capture_output=True, timeout=TIMEOUT,
    )
    picture = [[RED] * 12] * 2 + [[None] * 12] * 8 + [[BLUE] * 12] * 2
    offering = subprocess.Popen(
        ["xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", path], env=editor.x.env,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
    )

    def offered():
        out = subprocess.run(
            ["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"], env=editor.x.env, capture_output=True,
            timeout=TIMEOUT,
        )
        types = out.stdout.decode(errors="replace").split() if out.returncode == 0 else []
        return [t for t in types if t != "TARGETS"] == ["image/png"], f"offered: {types}"

    try:
        wait_until(offered, "xclip to offer the PNG")
        editor.keys("ctrl+v")
        image = pasted(image, picture)
        wait_for_selection(editor, image, (0, 0, 11, 11), "the 12 x 12 picture at the top-left at its size, selected")
    finally:
        terminate(offering)
    return image


def draw_inside_a_selection(editor, image):
    editor.keys("9")
    drag(editor, [(1, 12), (10, 18)])
    wait_for_selection(editor, image, (1, 12, 10, 18), "a box across the head's left edge selected")
    editor.keys("2")
    drag(editor, [(0, 14), (8, 14), (20, 14)])
    lined = copy_image(image)
    fill(lined, 1, 14, 10, 14, BLACK)
    wait_for_selection(editor, lined, (1, 12, 10, 18), "the line drawn inside the selection alone")
    editor.keys("ctrl+z")
    wait_for_selection(editor, image, (1, 12, 10, 18), "Undo to take the line back")
    editor.keys("ctrl+d")
    wait_for_exactly(editor, image, "選択解除: the outline gone and nothing of it left in the image")
    return image


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    code = missing_tools_exit_code(NEEDED)
    if code is not None:
        return code

    workdir = os.path.realpath(tempfile.mkdtemp(prefix="tesmora-e2e-"))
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

        step = "start-up"
        start(editor)
        done(step)
        step = "a face and a wheel drawn with the tool keys"
        image = draw_face(editor)
        done(step)
        step = "the eye selected with 9 and dragged two pixels right, Return"
        image = move_the_eye(editor, image)
        done(step)
        step = "the wheel selected with the 範囲選択 button and copied with Ctrl + drag"
        image = copy_the_wheel(editor, image)
        done(step)
        step = "a 12 x 12 PNG pasted from xclip"
        image = paste_from_another_program(editor, workdir, image)
        done(step)
        step = "a line across a selection's edge, Undo, 選択解除"
        draw_inside_a_selection(editor, image)
        done(step)
        print(f"PASS in {time.monotonic() - started:.1f} s on display {x.display}")
        return 0
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"FAIL [{step}]: {e}", file=sys.stderr)
        if x is not None:
            png = os.path.join(artefacts, "e2e-selection-failure.png")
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
        remove_workdir(workdir)


if __name__ == "__main__":
    sys.exit(main())
