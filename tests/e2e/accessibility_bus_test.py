#!/usr/bin/env python3
"""The real tesmora binary read by a screen reader's means: its accessible
tree over a private AT-SPI bus, on its own Xvfb.

Usage: accessibility_bus_test.py path/to/tesmora
Exits 77 (skipped) when a tool is missing, except in CI.
"""

import importlib.util
import os
import subprocess
import sys
import tempfile

SYSTEM_PYTHON = "/usr/bin/python3"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

HAVE_PYATSPI = importlib.util.find_spec("pyatspi") is not None
if not HAVE_PYATSPI and os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(
    SYSTEM_PYTHON
):
    # pyatspi comes as a Debian package for the system's Python, which may
    # not be the python3 that runs the tests.
    os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness.needed_tools import missing_tools_exit_code  # noqa: E402
from harness.processes import die_with_parent, terminate  # noqa: E402
from harness.waiting import TIMEOUT, Failure, wait_until  # noqa: E402
from harness.x11 import XServer  # noqa: E402

TOOLS = [
    # name, description
    ("ペン", "ペン (1)"),
    ("ライン", "ライン (2)"),
    ("□枠", "□枠 (3)"),
    ("■塗りつぶし", "■塗りつぶし (4)"),
    ("○枠", "○枠 (5)"),
    ("●塗りつぶし", "●塗りつぶし (6)"),
    ("塗りつぶす", "塗りつぶす (7)"),
    ("スポイト", "指定した場所の色を抽出  左クリック：ペン 、右クリック：ブラシ (8)"),
    ("範囲選択", "範囲選択  ドラッグ：選択、Shift：追加、右ボタン：除外、選択の中からドラッグ：移動、Ctrl：複製 (9)"),
    ("色で選択", "色で選択  クリック：つながった同じ色、Shift：画像全体の同じ色、Ctrl：追加、右ボタン：除外 (0)"),
]


def needed_tools_exit_code():
    code = missing_tools_exit_code(["Xvfb", "dbus-daemon"])
    if code is not None:
        return code
    missing = []
    if not os.access(BUS_LAUNCHER, os.X_OK):
        missing.append(f"{BUS_LAUNCHER} (at-spi2-core)")
    if not HAVE_PYATSPI:
        missing.append("pyatspi (python3-pyatspi)")
    if not missing:
        return None
    # None of these is on PATH, so they are reported as missing programs are:
    # the test is skipped, or fails in CI.
    return missing_tools_exit_code(missing)


class SessionBus:
    """A private D-Bus session with the accessibility bus launched on it."""

    def __init__(self, workdir, env):
        self.log = open(os.path.join(workdir, "dbus.log"), "wb")
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            env=env,
            stdout=subprocess.PIPE,
            stderr=self.log,
            preexec_fn=die_with_parent,
        )
        self.address = self.daemon.stdout.readline().decode().strip()
        if not self.address:
            raise Failure("dbus-daemon gave no address; see dbus.log")
        self.env = dict(env, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.launcher = subprocess.Popen(
            [BUS_LAUNCHER, "--launch-immediately"],
            env=self.env,
            stdout=self.log,
            stderr=subprocess.STDOUT,
            preexec_fn=die_with_parent,
        )

    def stop(self):
        terminate(self.launcher)
        terminate(self.daemon)
        self.log.close()


def walk(node, depth=0):
    """Every accessible below node, itself first."""
    if node is None or depth > 20:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    code = needed_tools_exit_code()
    if code is not None:
        return code

    with tempfile.TemporaryDirectory(prefix="tesmora-a11y-") as workdir:
        x = XServer(workdir)
        bus = None
        editor = None
        try:
            # The recovery journal stays in the temporary home, never the user's.
            env = dict(x.env, XDG_RUNTIME_DIR=workdir, HOME=workdir, XDG_STATE_HOME=os.path.join(workdir, "state"))
            for var in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE", "QT_QPA_PLATFORMTHEME"):
                env.pop(var, None)
            bus = SessionBus(workdir, env)
            editor_log = open(os.path.join(workdir, "tesmora.log"), "wb")
            editor = subprocess.Popen(
                [binary],
                env=dict(
                    bus.env,
                    QT_QPA_PLATFORM="xcb",
                    QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                    QT_ACCESSIBILITY="1",
                    LANG="C.UTF-8",
                ),
                cwd=workdir,
                stdout=editor_log,
                stderr=subprocess.STDOUT,
                preexec_fn=die_with_parent,
            )
            # pyatspi finds the bus when it is imported.
            os.environ.update(DISPLAY=x.display, DBUS_SESSION_BUS_ADDRESS=bus.address)
            import pyatspi
            from gi.repository import GLib

            desktop = pyatspi.Registry.getDesktop(0)

            def editor_app():
                names = [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)]
                for i in range(desktop.childCount):
                    app = desktop.getChildAtIndex(i)
                    if app is not None and app.name.lower() == "tesmora":
                        return app, names
                return None, f"applications on the bus: {names}"

            app = wait_until(editor_app, "tesmora on the accessibility bus")

            def all_tools():
                found = {}
                for node in walk(app):
                    if node.getRole() == pyatspi.ROLE_CHECK_BOX and node.name in dict(TOOLS):
                        found[node.name] = node
                return (found if len(found) == len(TOOLS) else None), f"found {sorted(found)}"

            found = wait_until(all_tools, "the ten tool buttons by name")
            for name, description in TOOLS:
                node = found[name]
                if node.description != description:
                    raise Failure(f"{name}: description {node.description!r}, want {description!r}")
                checked = node.getState().contains(pyatspi.STATE_CHECKED)
                if checked != (name == "ペン"):
                    raise Failure(f"{name}: checked is {checked} at start")

            # Choosing a tool the way a reader does moves the check.
            line = found["ライン"]
            line.queryAction().doAction(0)
            wait_until(
                lambda: line.getState().contains(pyatspi.STATE_CHECKED)
                and not found["ペン"].getState().contains(pyatspi.STATE_CHECKED),
                "ライン checked and ペン not, after its action",
            )

            # The check items of 対称 read as check boxes, checked or not, each
            # at its place in its menu, and a reader's action checks one.
            def mirror_items():
                found = {}
                for node in walk(app):
                    if node.name in ("左右対称(H)", "上下対称(V)"):
                        found[node.name] = node
                return (found if len(found) == 2 else None), f"found {sorted(found)}"

            mirrors = wait_until(mirror_items, "the two check items of 対称")
            for index, name in enumerate(("左右対称(H)", "上下対称(V)")):
                node = mirrors[name]
                if node.getRole() != pyatspi.ROLE_CHECK_BOX:
                    raise Failure(f"{name}: role {node.getRoleName()!r}, want a check box")
                if node.getState().contains(pyatspi.STATE_CHECKED):
                    raise Failure(f"{name}: checked at start")
                menu = node.parent
                if menu is None or menu.getRole() != pyatspi.ROLE_POPUP_MENU or menu.parent is None:
                    raise Failure(f"{name}: not in a popup menu")
                if menu.parent.name != "対称(M)" or node.getIndexInParent() != index:
                    raise Failure(
                        f"{name}: item {node.getIndexInParent()} of {menu.parent.name!r}, want {index} of '対称(M)'"
                    )
                if menu.getChildAtIndex(index) != node:
                    raise Failure(f"{name}: its menu holds another item at {index}")
            mirrors["左右対称(H)"].queryAction().doAction(0)
            wait_until(
                lambda: mirrors["左右対称(H)"].getState().contains(pyatspi.STATE_CHECKED)
                and not mirrors["上下対称(V)"].getState().contains(pyatspi.STATE_CHECKED),
                "左右対称(H) checked and 上下対称(V) not, after its action",
            )

            # A colour change reaches the reader: transcolor's left button
            # makes the pen olive.
            def named(name):
                for node in walk(app):
                    if node.name == name:
                        return node
                return None

            pen = named("ペン の色")
            trans = named("透過色")
            if pen is None or trans is None:
                raise Failure("ペン の色 or 透過色 is not on the bus")
            if not pen.description.endswith(" #000000"):
                raise Failure(f"ペン の色 describes itself as {pen.description!r} at start")
            # A reader that is listening is told of the change, not only
            # shown it when it asks.
            told = []

            def heard(event):
                if event.source is not None and event.source.name == "ペン の色":
                    told.append(event.any_data)
                    pyatspi.Registry.stop()

            pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-description")
            box = trans.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "b1c")
            GLib.timeout_add_seconds(int(TIMEOUT), pyatspi.Registry.stop)
            pyatspi.Registry.start()
            if not told:
                raise Failure("no description change was reported for ペン の色")
            wait_until(
                lambda: (pen.description.endswith(" #808000"), f"it says {pen.description!r}"),
                "ペン の色 to say #808000",
            )
            # The selection is heard on the magnified view when it changes:
            # すべて選択 through the reader, as a menu item's action.
            select_all = named("すべて選択(A)")
            if select_all is None:
                raise Failure("すべて選択(A) is not on the bus")
            select_all.queryAction().doAction(0)

            def view_says_selection():
                says = [node.description for node in walk(app) if node.name == "イメージ"]
                return ("選択 0,0 – 31,31" in says), f"the views say {says}"

            wait_until(view_says_selection, "the magnified view to say 選択 0,0 – 31,31")
            print("PASS: the tools, the check items, the colours and the selection are read by name over AT-SPI")
            return 0
        except Failure as e:
            print(f"FAIL: {e}", file=sys.stderr)
            for log in ("dbus.log", "tesmora.log"):
                path = os.path.join(workdir, log)
                if os.path.exists(path):
                    with open(path, "rb") as f:
                        print(f"--- {log}\n" + f.read()[-3000:].decode(errors="replace"), file=sys.stderr)
            return 1
        finally:
            if editor is not None:
                terminate(editor)
            if bus is not None:
                bus.stop()
            x.stop()


if __name__ == "__main__":
    sys.exit(main())
