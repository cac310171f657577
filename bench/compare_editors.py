#!/usr/bin/env python3
"""Tesmora beside mtpaint, grafx2 and kolourpaint, measured in one run under
one Xvfb server:

- start-up latency, from exec to the main window being mapped (the first
  MapNotify of a top-level window after the exec, seen by an xev watching
  the root window); median of interleaved runs after a warm-up;
- resident memory (RSS, PSS and USS = Private_Clean + Private_Dirty from
  /proc/PID/smaps_rollup) two seconds after the window appears, idle;
- CPU time (utime + stime from /proc/PID/stat) per pointer motion event of a
  freehand drag of small steps sent through XTest by xdotool, one step a
  millisecond like a 1000 Hz mouse, less the program's idle CPU over the
  same time; the X server's CPU per event beside it, since a program can
  hand much of its drawing to the server.

The editors run on a private D-Bus session bus, as on any desktop
(--no-session-bus leaves it out).

USS counts a shared library's pages only while no other process maps the
library: with another Qt 6 program running, Tesmora's Qt pages drop out of
its USS.

It prints a table of medians and each peer's ratio to Tesmora. It is a
manual benchmark, not part of the test run: a full run takes a few minutes.

    bench/compare_editors.py [--tesmora PATH] [--runs 10] [--steps 2000]
"""

import argparse
import glob
import os
import queue
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PEERS = ["mtpaint", "grafx2", "kolourpaint"]
PACKAGES = ["mtpaint", "grafx2", "kolourpaint", "xvfb", "xdotool", "x11-utils", "coreutils", "dbus-daemon"]
TOOLS = ["mtpaint", "grafx2", "kolourpaint", "Xvfb", "xdotool", "xev", "xwininfo", "stdbuf", "dbus-daemon"]

# Where the drag starts, from the top-left corner of each program's main
# window, with the default window size and the default new image: a point
# inside the drawing area with room for the drag below and to the right.
CANVAS_START = {
    "tesmora": (60, 70),  # the magnified view, under the menu bar
    "mtpaint": (150, 120),
    "grafx2": (150, 80),  # above its menu bar at the bottom
    "kolourpaint": (380, 80),  # the image, right of the tool box
}

# Where to click first, from the same corner, to pick the freehand tool
# when it is not the one a new window starts with.
PICK_FREEHAND = {
    "mtpaint": (17, 79),  # "Paint", the first tool; a new window starts with the selection
}

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def ensure_tools(install):
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if not missing:
        return
    if not install or os.geteuid() != 0:
        sys.exit(f"missing: {' '.join(missing)}; install: apt-get install {' '.join(PACKAGES)}")
    log("installing", " ".join(PACKAGES))
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", *PACKAGES], check=True, env=env,
                   stdout=subprocess.DEVNULL)


def find_tesmora(given):
    if given:
        return os.path.abspath(given)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    built = sorted(glob.glob(os.path.join(root, "build*", "app", "tesmora")), key=os.path.getmtime)
    if built:
        return built[-1]
    found = shutil.which("tesmora")
    if not found:
        sys.exit("no tesmora binary: build it or pass --tesmora")
    return found


class Display:
    """An Xvfb server and an xev that reports each window mapped on it."""

    def __init__(self):
        for n in range(90, 200):
            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                break
        self.name = f":{n}"
        self.server = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            if time.monotonic() > deadline or self.server.poll() is not None:
                sys.exit("Xvfb did not start")
            time.sleep(0.02)
        time.sleep(0.2)
        self.maps = queue.Queue()
        self.watcher = subprocess.Popen(
            ["stdbuf", "-oL", "xev", "-display", self.name, "-root", "-event", "substructure"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read_maps, daemon=True).start()
        time.sleep(0.3)

    def _read_maps(self):
        in_map = False
        for line in self.watcher.stdout:
            now = time.monotonic()
            if line.startswith("MapNotify event"):
                in_map = True
                continue
            if in_map:
                in_map = False
                m = re.search(r"window (0x[0-9a-f]+), override (\w+)", line)
                if m and m.group(2) == "NO":
                    self.maps.put((now, m.group(1)))

    def drain(self):
        while not self.maps.empty():
            self.maps.get_nowait()

    def close(self):
        for p in (self.watcher, self.server):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


class SessionBus:
    """A private D-Bus session bus, as every desktop session has. Without
    one, a program that looks for the bus (Qt's accessibility bridge, for
    one) waits at start while libdbus tries to launch a bus of its own."""

    def __init__(self):
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.daemon.stdout.readline().strip()
        if not self.address:
            sys.exit("dbus-daemon did not start")

    def close(self):
        self.daemon.terminate()
        try:
            self.daemon.wait(5)
        except subprocess.TimeoutExpired:
            self.daemon.kill()


class Editors:
    def __init__(self, display, tesmora, home):
        self.display = display
        self.argv = {"tesmora": [tesmora], **{p: [p] for p in PEERS}}
        run = os.path.join(home, "run")
        os.makedirs(run, mode=0o700, exist_ok=True)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update(DISPLAY=display.name, HOME=home, XDG_RUNTIME_DIR=run)

    def start(self, name, settle_for=2.0):
        """Starts an editor and waits settle_for seconds after its main window
        appears; returns the process, the window and the seconds from exec to
        that window being mapped. The main window is the first one mapped
        that is still there and of some size: some programs map and destroy
        a window while they start, or map tool windows after the main one."""
        self.display.drain()
        t0 = time.monotonic()
        proc = subprocess.Popen(self.argv[name], env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        maps = []
        deadline = t0 + 60
        while time.monotonic() < deadline:
            try:
                maps.append(self.display.maps.get(timeout=0.05))
            except queue.Empty:
                pass
            if maps and time.monotonic() >= maps[0][0] + settle_for:
                for mapped, window in maps:
                    size = window_size(self.display, window)
                    if size and size[0] >= 200 and size[1] >= 150:
                        # Wait the full time after the window that counts.
                        time.sleep(max(0.0, mapped + settle_for - time.monotonic()))
                        return proc, window, mapped - t0
                maps = []
        stop(proc)
        sys.exit(f"{name}: no main window within 60 s")


def stop(proc):
    for sig, wait in ((signal.SIGTERM, 3), (signal.SIGKILL, 5)):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            break
        try:
            proc.wait(wait)
            break
        except subprocess.TimeoutExpired:
            continue
    time.sleep(0.3)


def memory(pid):
    """RSS, PSS and USS in KiB."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":"):
                fields[parts[0][:-1]] = int(parts[1])
    return fields["Rss"], fields["Pss"], fields["Private_Clean"] + fields["Private_Dirty"]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    # Fields after the command name, which may hold spaces, start at state.
    rest = stat[stat.rindex(")") + 2:].split()
    return (int(rest[11]) + int(rest[12])) / CLOCK_TICKS


def xdotool(display, *args):
    subprocess.run(["xdotool", *map(str, args)], env=dict(os.environ, DISPLAY=display.name), check=True,
                   stdout=subprocess.DEVNULL)


def window_info(display, window):
    out = subprocess.run(["xwininfo", "-display", display.name, "-id", window], capture_output=True, text=True)
    return out.stdout if out.returncode == 0 else None


def window_size(display, window):
    info = window_info(display, window)
    if not info:
        return None
    return (int(re.search(r"Width:\s+(\d+)", info).group(1)), int(re.search(r"Height:\s+(\d+)", info).group(1)))


def window_origin(display, window):
    info = window_info(display, window)
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    return x, y


def drag_steps(steps):
    """A freehand stroke of one-pixel steps: right, down to the next image
    row of Tesmora's view, left, down, and so on, so few steps go back over
    pixels already drawn."""
    moves = []
    row = 0
    while len(moves) < steps:
        dx = 1 if row % 2 == 0 else -1
        moves += [(dx, 0)] * 100 + [(0, 1)] * 8
        row += 1
    return moves[:steps]


def settle(pid, quiet=0.3, limit=15.0):
    """Waits until the process has used no CPU for a while: the events sent
    may still be queued when xdotool returns."""
    deadline = time.monotonic() + limit
    last = cpu_seconds(pid)
    still_since = time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.05)
        now = cpu_seconds(pid)
        if now != last:
            last = now
            still_since = time.monotonic()
        elif time.monotonic() - still_since >= quiet:
            break
    return last


def measure_drag(editors, name, steps, shots):
    display = editors.display
    proc, window, _ = editors.start(name)
    try:
        ox, oy = window_origin(display, window)
        sx, sy = CANVAS_START[name]
        xdotool(display, "mousemove", ox + sx, oy + sy)
        if name == "grafx2":
            # Its splash screen stays until a key or a timeout.
            xdotool(display, "key", "Escape")
        if name in PICK_FREEHAND:
            px, py = PICK_FREEHAND[name]
            xdotool(display, "mousemove", ox + px, oy + py, "click", "1", "mousemove", ox + sx, oy + sy)
        time.sleep(1.0)
        settle(proc.pid)
        # Idle use over two seconds, the program's and the server's, taken
        # off the drag's figures.
        server = display.server.pid
        idle0, sidle0, t_idle = cpu_seconds(proc.pid), cpu_seconds(server), time.monotonic()
        time.sleep(2.0)
        idle_time = time.monotonic() - t_idle
        idle_rate = (cpu_seconds(proc.pid) - idle0) / idle_time
        server_idle_rate = (cpu_seconds(server) - sidle0) / idle_time
        args = ["mousedown", 1]
        for dx, dy in drag_steps(steps):
            args += ["mousemove_relative", "--", dx, dy, "sleep", "0.001"]
        args += ["mouseup", 1]
        before, server_before, t0 = cpu_seconds(proc.pid), cpu_seconds(server), time.monotonic()
        xdotool(display, *args)
        after = settle(proc.pid)
        server_after = cpu_seconds(server)
        elapsed = time.monotonic() - t0
        used = max(0.0, after - before - idle_rate * elapsed)
        server_used = max(0.0, server_after - server_before - server_idle_rate * elapsed)
        if shots:
            subprocess.run(["import", "-display", display.name, "-window", window,
                            os.path.join(shots, f"{name}-drag.png")], check=False)
        return used / steps, server_used / steps, idle_rate, elapsed
    finally:
        stop(proc)


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{os.cpu_count()} cores ({model}), {time.strftime('%Y-%m-%d')}"


def versions():
    out = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Version}\\n", *PEERS], capture_output=True,
                         text=True).stdout
    return ", ".join(out.split("\n")[:-1])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tesmora", help="the tesmora binary (default: the newest build*/app/tesmora)")
    ap.add_argument("--runs", type=int, default=10, help="start-up and memory runs of each editor")
    ap.add_argument("--steps", type=int, default=2000, help="pointer steps in a drag")
    ap.add_argument("--drag-runs", type=int, default=3, help="drags of each editor")
    ap.add_argument("--no-install", action="store_true", help="fail instead of installing what is missing")
    ap.add_argument("--shots", help="a folder for a screenshot of each editor after its drag")
    ap.add_argument("--no-session-bus", action="store_true",
                    help="start the editors with no D-Bus session bus, unlike any desktop session")
    args = ap.parse_args()

    ensure_tools(not args.no_install)
    tesmora = find_tesmora(args.tesmora)
    names = ["tesmora", *PEERS]
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    home = tempfile.mkdtemp(prefix="compare-editors-")
    display = Display()
    bus = None if args.no_session_bus else SessionBus()
    try:
        editors = Editors(display, tesmora, home)
        if bus:
            editors.env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        log(f"Xvfb {display.name}; {machine()}")
        log("warm-up")
        for name in names:
            proc, _, _ = editors.start(name)
            stop(proc)

        startup = {n: [] for n in names}
        rss = {n: [] for n in names}
        pss = {n: [] for n in names}
        uss = {n: [] for n in names}
        for run in range(args.runs):
            # Interleaved, each run in a rotated order.
            order = names[run % len(names):] + names[:run % len(names)]
            for name in order:
                proc, _, latency = editors.start(name)
                r, p, u = memory(proc.pid)
                stop(proc)
                startup[name].append(latency * 1000)
                rss[name].append(r / 1024)
                pss[name].append(p / 1024)
                uss[name].append(u / 1024)
            log(f"run {run + 1}/{args.runs}: " +
                ", ".join(f"{n} {startup[n][-1]:.0f} ms" for n in names))

        cpu = {n: [] for n in names}
        server_cpu = {n: [] for n in names}
        idle = {n: [] for n in names}
        seconds = {n: [] for n in names}
        for run in range(args.drag_runs):
            for name in names:
                per_event, server_per_event, idle_rate, elapsed = measure_drag(editors, name, args.steps, args.shots)
                cpu[name].append(per_event * 1e6)
                server_cpu[name].append(server_per_event * 1e6)
                idle[name].append(idle_rate * 100)
                seconds[name].append(elapsed)
                log(f"drag {run + 1}/{args.drag_runs}: {name} {per_event * 1e6:.1f} µs/event, X server "
                    f"{server_per_event * 1e6:.1f} µs/event, idle {idle_rate * 100:.1f} % of a core "
                    f"({args.steps} steps in {elapsed:.1f} s)")
    finally:
        if bus:
            bus.close()
        display.close()
        shutil.rmtree(home, ignore_errors=True)

    med = {n: {"start": statistics.median(startup[n]), "rss": statistics.median(rss[n]),
               "pss": statistics.median(pss[n]), "uss": statistics.median(uss[n]),
               "cpu": statistics.median(cpu[n]), "server": statistics.median(server_cpu[n]),
               "idle": statistics.median(idle[n]), "seconds": statistics.median(seconds[n])} for n in names}
    print(f"Machine: {machine()}")
    print(f"Peers: {versions()}")
    print(f"Medians of {args.runs} interleaved start-ups and {args.drag_runs} drags of {args.steps} steps each, "
          + ("with no session bus" if args.no_session_bus else "on a private D-Bus session bus"))
    print()
    print("| Editor | Start-up (ms) | RSS (MiB) | PSS (MiB) | USS (MiB) | CPU per motion event (µs) "
          "| X server CPU per event (µs) | Idle CPU (% of a core) | Drag took (s) |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for n in names:
        m = med[n]
        print(f"| {n} | {m['start']:.0f} | {m['rss']:.1f} | {m['pss']:.1f} | {m['uss']:.1f} | {m['cpu']:.1f} "
              f"| {m['server']:.1f} | {m['idle']:.1f} | {m['seconds']:.1f} |")
    print()
    print("Each peer's figure divided by Tesmora's:")
    print()
    print("| Editor | Start-up | RSS | PSS | USS | CPU per event |")
    print("|---|---:|---:|---:|---:|---:|")
    t = med["tesmora"]

    def ratio(a, b):
        return f"{a / b:.2f}" if b > 0 else "n/a"

    for n in PEERS:
        m = med[n]
        print(f"| {n} | {ratio(m['start'], t['start'])} | {ratio(m['rss'], t['rss'])} | "
              f"{ratio(m['pss'], t['pss'])} | {ratio(m['uss'], t['uss'])} | {ratio(m['cpu'], t['cpu'])} |")
    print()
    fastest = min(med[n]["start"] for n in PEERS)
    leanest = min(med[n]["uss"] for n in PEERS)
    cheapest = min(med[n]["cpu"] for n in PEERS)
    goals = [
        ("start-up at most 0.8 x the fastest peer's", t["start"], 0.8 * fastest, "ms"),
        ("USS no more than the leanest peer's", t["uss"], leanest, "MiB"),
        ("CPU per motion event at most half the best peer's", t["cpu"], 0.5 * cheapest, "µs"),
    ]
    for text, ours, bound, unit in goals:
        verdict = "met" if ours <= bound else "missed"
        print(f"- {text}: {ours:.1f} {unit} against {bound:.1f} {unit}: {verdict}")


if __name__ == "__main__":
    main()
