"""The real program on an X server, as a person sees it: a window, a
pointer, keys. Pointer and keys go in through xdotool; what the window shows
is read from screenshots of the root window."""

import os
import subprocess

from .editor_env import editor_env
from .pictures import BLACK, OLIVE, describe_diff
from .processes import die_with_parent, terminate
from .waiting import Failure, wait_until
from .window_layout import IMAGE1, IMAGE2, PANEL3, PANEL5, SELECTION_TOOL_BUTTONS, TOOL_BUTTONS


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

    def pointer(self):
        values = {}
        for line in self.x.xdo("getmouselocation", "--shell").splitlines():
            key, _, value = line.partition("=")
            values[key] = value
        return int(values["X"]), int(values["Y"])

    def move(self, sx, sy):
        # --sync waits for the pointer to move; when it is there already,
        # xdotool may wait some 15 s before it gives up.
        if self.pointer() != (sx, sy):
            self.x.xdo("mousemove", "--sync", sx, sy)

    def click_tool(self, name):
        panel, buttons = (PANEL3, TOOL_BUTTONS) if name in TOOL_BUTTONS else (PANEL5, SELECTION_TOOL_BUTTONS)
        bx, by = buttons[name]
        self.move(*self.point(panel[0] + bx + 16, panel[1] + by + 14))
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
