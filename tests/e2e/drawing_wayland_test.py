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

Usage: drawing_wayland_test.py PATH_TO_TESMORA APP_ID [PART ...]
PART is one of: drawing, scale2, fractional, edges (default: all four).
  drawing     scale 1: pen stroke, rectangle and its preview, Ctrl+Z
  scale2      scale 2: the views drawn in exact 2 x 2 blocks, a pen stroke
  fractional  scale 1.5: exact blocks, clicks on a cell's first and last
              screen pixel; skipped with a Qt older than 6.5, which cannot
              draw at fractional scales on Wayland
  edges       scale 2: a click on a cell's first and last screen pixel
              column and row paints that cell and no neighbour
Exit status 0 when every part asked for passed, 1 on a failure, 77 when a
part was skipped (it says which and why; the others passed) or when the
tools are missing or no user can be had to run sway as. In CI (CI=true) a
missing tool or user is a failure; a Qt older than 6.5 is still a skip.
TESMORA_WAYLAND_SHOTS=DIR saves the window at each scale there as
wayland-scale1.png, wayland-scale2.png, wayland-scale1.5.png.
"""

import os
import subprocess
import sys
import time

from harness.needed_tools import SKIPPED, missing_tools_exit_code, unavailable_exit_code
from harness.pictures import BLACK, OLIVE, blank_image, copy_image, describe_diff, fill
from harness.processes import die_with_parent, remove_workdir, terminate
from harness.waiting import Failure, wait_until
from harness.wayland import TIMEOUT, RunAs, Sway, VirtualPointer
from harness.wayland_editor import Editor, MissingPlugin

NEEDED = ["sway", "swaymsg", "grim", "wtype"]
PARTS = ("drawing", "scale2", "fractional", "edges")


def cell_colours(image):
    return {c for row in image for c in row} | {BLACK}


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


def painted_cells(editor, shot, image):
    """The cells the magnified view shows black where image has another colour."""
    return sorted(
        (cx, cy)
        for cy in range(32)
        for cx in range(32)
        if image[cy][cx] != BLACK and shot.px(*editor.cell_middle(cx, cy)) == BLACK
    )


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

            def settled():
                # The click paints one cell; the check waits until the views
                # show the image with some cells painted and agree on them,
                # so a frame on its way to the screen is not judged.
                editor.alive()
                shot = editor.sway.screenshot()
                painted = painted_cells(editor, shot, image)
                with_them = copy_image(image)
                for cx, cy in painted:
                    with_them[cy][cx] = BLACK
                if not painted:
                    return None, "nothing painted yet"
                diffs = editor.view_diff(shot, with_them)
                return (not diffs and (shot, painted)), f"painted {painted}, but " + describe_diff(diffs)

            shot, painted = wait_until(settled, f"a dot from the click on {label}, shown whole")
            want = copy_image(image)
            want[cell[1]][cell[0]] = BLACK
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


class Unavailable(Exception):
    """Something this machine lacks and an install would bring: the test is
    skipped, or in CI fails."""


def check_fractional(editor, pointer, image, compositor_globals):
    """At scale 1.5 each cell must be a block of whole device pixels with no
    blended colours, and a click anywhere on it must land on it. Returns why
    that was not checked, or None; the window's picture is taken either way.
    A Qt older than 6.5 cannot pass, so with one the step is skipped, in CI
    too; with a newer Qt it runs, and a compositor that cannot take part
    counts as a missing tool."""
    version = editor.qt_version()
    reason = None
    if version < (6, 5):
        reason = (
            f"Qt {'.'.join(map(str, version))} cannot draw at fractional scales on Wayland (from Qt 6.5);"
            " the compositor shrinks a doubled picture, so the views are blurred"
        )
    elif "wp_fractional_scale_manager_v1" not in compositor_globals:
        raise Unavailable(
            f"Qt {'.'.join(map(str, version))} draws at fractional scales, but this sway does not offer"
            " wp_fractional_scale_manager_v1 (sway 1.8 or later does)"
        )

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
        return unavailable_exit_code(str(e))

    workdir = who.work_folder("tesmora-wayland-")
    sway = editor = pointer = keyboard = None
    skipped = []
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
            reason = check_fractional(editor, pointer, image, pointer.globals)
            if reason:
                print(f"SKIP [{step}]: {reason}", flush=True)
                skipped.append(f"{step}: {reason}")
                clock = time.monotonic()
            else:
                done(step)
        if "edges" in parts:
            step = "scale 2: clicks on a cell's first and last screen pixel"
            check_edges_at_scale2(editor, pointer, image)
            done(step)
        if skipped:
            # A step not checked is not a pass: the whole run is reported
            # skipped, and says which step and why.
            print(f"SKIPPED in {time.monotonic() - started:.1f} s, the other steps passed; not checked: "
                  + "; ".join(skipped))
            return SKIPPED
        print(f"PASS in {time.monotonic() - started:.1f} s")
        return 0
    except Unavailable as e:
        return unavailable_exit_code(f"[{step}] {e}")
    except MissingPlugin:
        return unavailable_exit_code("Qt's wayland platform plugin is missing (qt6-wayland; scripts/setup.sh test installs it)")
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
        remove_workdir(workdir)


if __name__ == "__main__":
    sys.exit(main())
