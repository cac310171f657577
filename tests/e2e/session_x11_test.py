#!/usr/bin/env python3
"""The real tesmora binary on its own Xvfb, driven only through the X server.

Pointer and keys go in through xdotool, as a person's would; what is checked
is what the screen shows (ImageMagick's import of the root window) and what
lands on disk (read back by ImageMagick, never by our own BMP code). Every
wait polls for a condition with a deadline, so a loaded machine only makes
the test slower, not flaky.

Usage: session_x11_test.py PATH_TO_TESMORA
Exit status 0 on success, 1 on a failure, 77 when the tools are missing
outside CI (in CI, CI=true, missing tools are a failure).
"""

import os
import subprocess
import sys
import tempfile
import time

from harness.needed_tools import missing_tools_exit_code
from harness.pictures import (
    BLACK,
    CONVERT,
    IMPORT,
    OLIVE,
    WHITE,
    and_pattern_64,
    blank_image,
    copy_image,
    describe_diff,
    fill,
    read_argb,
    read_image_file,
    write_bmp24,
)
from harness.processes import remove_workdir
from harness.waiting import Failure, wait_until
from harness.window_layout import BRUSH_PANEL, CLIENT_SIZE, IMAGE2, PEN_PANEL, TITLE, TRANS_PANEL, WINDOW_POS
from harness.x11 import XServer
from harness.x11_editor import Editor, drag

NEEDED = ["Xvfb", "xdotool", "xprop", IMPORT, CONVERT]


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


def transformed(image, how):
    """The image as the editor's whole-image commands leave it."""
    if how == "shift right":
        return [row[-1:] + row[:-1] for row in image]
    if how == "shift down":
        return [list(r) for r in image[-1:] + image[:-1]]
    if how == "flip left-right":
        return [row[::-1] for row in image]
    if how == "rotate right":
        return [[image[31 - x][y] for x in range(32)] for y in range(32)]
    raise ValueError(how)


def check_shaping(editor, image):
    """Shifts by keys, flips and turns through the menus by keys, draws with
    mirror drawing on, and replaces a colour with Shift + click; Undo takes
    each command back. The mirror axis shows on the magnified view alone."""
    editor.keys("ctrl+shift+Right", "ctrl+shift+Down")
    image = transformed(transformed(image, "shift right"), "shift down")
    editor.wait_for_image(image, "the image shifted one pixel right and down, wrapping round")
    editor.keys("alt+e", "t", "h")
    image = transformed(image, "flip left-right")
    editor.wait_for_image(image, "the image flipped left to right by 編集 > 変形 > 左右反転")
    editor.keys("alt+e", "t", "r")
    turned = transformed(image, "rotate right")
    editor.wait_for_image(turned, "the image turned clockwise by 右へ90度回転")
    editor.keys("ctrl+z")
    editor.wait_for_image(image, "Undo to take the turn back")

    # 左右対称 on: a dot and its mirror image, and the axis on the view only.
    editor.keys("alt+e", "m", "h")
    editor.click_tool("dot")
    editor.move(*editor.image_point(3, 25))
    editor.x.xdo("click", "1")
    image = copy_image(image)
    image[25][3] = image[25][28] = BLACK
    ox, oy = editor.point(*IMAGE2)

    def mirrored():
        editor.alive()
        shot = editor.x.screenshot()
        axis = {shot.px(ox + 128, oy + vy) for vy in range(256)}
        if axis != {(255, 0, 255), WHITE}:
            return False, f"the axis shows {sorted(axis)}"
        # Apart from the axis both views show the image exactly.
        diffs = [d for d in editor.view_diff(shot, image) if not d.startswith("Image2 view (128,")]
        return (not diffs), describe_diff(diffs)

    wait_until(mirrored, "the dot and its mirror image, the axis between columns 15 and 16 on the view")
    editor.keys("alt+e", "m", "h")
    editor.wait_for_image(image, "the axis gone with 左右対称 off")

    # Shift + click with the flood fill: every olive pixel, connected or not.
    editor.click_tool("flood")
    editor.move(*editor.image_point(0, 31))
    editor.x.xdo("keydown", "shift", "click", "1", "keyup", "shift")
    replaced = [[BLACK if c == OLIVE else c for c in row] for row in image]
    editor.wait_for_image(replaced, "olive replaced by the pen's black everywhere")
    editor.keys("ctrl+z")
    editor.wait_for_image(image, "Undo to bring the olive back")
    editor.click_tool("dot")
    return image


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
    # The pasted picture floats, selected, until it is put down; Ctrl+D puts
    # it down and ends the selection, whose outline then leaves the view.
    editor.keys("ctrl+v")
    editor.keys("ctrl+d")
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
    # Escape keeps the window and the drawing. The window still takes a
    # click after it: a close that followed the Escape would have come
    # before that click was handled, so the dot proves there was none.
    editor.x.xdo("key", "Escape")
    editor.wait_until_only_main_window("cancelling the close question")
    editor.wait_for_image(drawn, "the drawing still there after ｷｬﾝｾﾙ")
    drawn = pen_dot(editor, drawn, 31, 0)
    editor.alive()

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
        step = "shift, flip, turn, mirror drawing, replacing a colour"
        image = check_shaping(editor, image)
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
        remove_workdir(workdir)


if __name__ == "__main__":
    sys.exit(main())
