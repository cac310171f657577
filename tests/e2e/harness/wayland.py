"""A real Wayland compositor of the test's own: a headless sway, whom it
runs as (sway refuses root, so as root it runs as "nobody"), and a pointer
device made over the Wayland protocol itself.

sway's headless backend has no input devices, so without a virtual pointer
the seat offers clients no pointer at all; the protocol's absolute motion
also takes positions finer than a logical pixel, which a check at a scaled
output needs. Keys go in through wtype, a virtual keyboard.
"""

import json
import os
import pwd
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import time

from .pictures import Picture
from .processes import die_with_parent, terminate
from .waiting import Failure, wait_until

OUTPUT = "HEADLESS-1"
# Divisible by 2 and by 1.5, so the output's logical size is whole at every scale tried.
OUTPUT_SIZE = (1200, 900)
BTN_LEFT = 0x110

# The deadline of each single command sent to the compositor or read from it;
# a wait for a condition keeps the deadline of harness.waiting.
TIMEOUT = float(os.environ.get("TESMORA_E2E_TIMEOUT", "30"))

SWAY_CONFIG = f"""\
xwayland disable
output {OUTPUT} mode {OUTPUT_SIZE[0]}x{OUTPUT_SIZE[1]} position 0 0 scale 1 bg #204060 solid_color
default_border none
default_floating_border none
focus_follows_mouse no
"""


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

    def work_folder(self, prefix):
        """A new folder for the test, in /tmp when TMPDIR lies somewhere
        the other user cannot reach."""
        base = tempfile.gettempdir()
        if self.switch and not os.stat(base).st_mode & 0o001:
            base = "/tmp"
        folder = os.path.realpath(tempfile.mkdtemp(prefix=prefix, dir=base))
        os.chmod(folder, 0o755)
        return folder

    def runnable_copy(self, binary, folder):
        """binary, or where the other user is run as, a copy in folder it
        can surely read and run, wherever the build lies."""
        if not self.switch:
            return binary
        copy = os.path.join(folder, os.path.basename(binary))
        shutil.copy2(binary, copy)
        os.chmod(copy, 0o755)
        self.own(copy)
        return copy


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
