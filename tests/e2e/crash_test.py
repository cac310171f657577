#!/usr/bin/env python3
"""The editor killed at random moments, and what the next start brings back.

Each cycle starts the real tesmora on its own Xvfb, answers the recovery
question with 復元 (Return), reads the restored image off the actual-size
view, clicks the pen on a few new cells and kills the program: SIGKILL
right after a click, while a click is still on its way, between a click's
press and its release, or after a pause once the clicks are in the
journal. The cells are painted in one fixed pseudo-random order, so every
image the program may rightly bring back is a prefix of that order: the
first k cells black, the rest olive. The next start must restore exactly
such a prefix, with every click whose stroke the journal held before the
kill (read from the file, so the kill cannot take it back) and none that
was not sent; anything else is damage.

After the SIGKILL cycles come cycles ended by SIGTERM, SIGHUP and SIGINT
(the program must go promptly and keep every step), cycles whose X server
is killed under the program (the next start is on a new display), a
normal close, which leaves no journal behind, and a file rewritten behind
the killed program's back with its old modification time put back, which
Save must not write over.

With --long-restore, the run is instead one of restores killed: a journal
of 3,000 steps, as write_abandoned_journal leaves it, is restored with 復元
and the program killed a moment later, while it may still be copying the
steps into its own journal. Whenever the kill lands, --recover-list and the
next start must offer one image, the journal's last, and nothing else.

Usage: crash_test.py PATH_TO_TESMORA [--long-restore PATH_TO_WRITE_ABANDONED_JOURNAL]
Environment: TESMORA_CRASH_SEED repeats a run's random choices (a run
prints the one it drew); TESMORA_CRASH_KILLS sets the number of SIGKILL
cycles (200), TESMORA_CRASH_RESTORES that of killed restores (12);
TESMORA_CRASH_LAST_CYCLE=N ends the run after cycle N; TESMORA_E2E_KEEP
keeps the work folder. A failure prints the one command line that runs it
again, up to the cycle of its first failure.
Exit status 0 on success, 1 on a failure, 77 when the tools are missing or
the program keeps no journal at all (it has no recovery question to ask);
in CI (CI=true) those are failures too.
"""

import glob
import os
import random
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from harness.editor_env import editor_env
from harness.journals import strokes
from harness.needed_tools import missing_tools_exit_code, unavailable_exit_code
from harness.pictures import BLACK, CONVERT, IMPORT, OLIVE, write_bmp24
from harness.processes import die_with_parent, remove_workdir
from harness.waiting import TIMEOUT, Failure, wait_until
from harness.window_layout import IMAGE1, IMAGE2
from harness.x11 import XServer

NEEDED = ["Xvfb", "xdotool", "xprop", IMPORT]

BOX_TITLE = "情報"
BOX_TEXT = "前回 保存されずに終わったイメージがあります。復元しますか？"

KILLS = int(os.environ.get("TESMORA_CRASH_KILLS", "200"))
LAST_CYCLE = int(os.environ.get("TESMORA_CRASH_LAST_CYCLE") or 0)
RESTORES = int(os.environ.get("TESMORA_CRASH_RESTORES", "12"))
# The steps of the long journal whose restores are killed.
LONG_STEPS = 3000
# How long a window may show something other than an allowed image before
# that counts as wrong: the restore happens before the window shows, so
# only painting stands between the two.
IMAGE_TIMEOUT = min(TIMEOUT, 15.0)
# Generous: a program that keeps its journal complete on a signal needs a
# fraction of this; one that hangs never gets there.
SIGNAL_EXIT = 5.0
POLL = 0.02
# Each wrong restore costs IMAGE_TIMEOUT; a program that gets every one
# wrong is told so without waiting for them all.
MAX_FAILURES = 10


class Stop(Failure):
    """Ends a run whose failures are already counted."""


class LastCycleDone(Exception):
    """Ends a run at TESMORA_CRASH_LAST_CYCLE."""


def program_asks_about_recovery(binary):
    """Whether the program carries the recovery question at all. Qt's
    literals are UTF-16; plain ones are UTF-8."""
    with open(binary, "rb") as f:
        data = f.read()
    text = BOX_TEXT.split("。")[0]
    return text.encode("utf-16-le") in data or text.encode("utf-8") in data


# ------------------------------------------------------------------ images


def cell_of(index):
    return index % 32, index // 32


class Model:
    """The cells in the order they get painted, and which of its prefixes
    a view may show."""

    def __init__(self, rng):
        self.order = list(range(32 * 32))
        rng.shuffle(self.order)
        self.k = 0  # cells painted in the image the program holds now

    def image(self, k):
        """Image1's pixels for the prefix of k cells, row by row, as bytes."""
        pixels = [bytearray(bytes(OLIVE) * 32) for _ in range(32)]
        for index in self.order[:k]:
            x, y = cell_of(index)
            pixels[y][3 * x : 3 * x + 3] = bytes(BLACK)
        return [bytes(row) for row in pixels]

    def explain(self, rows):
        """What a view shows, said in terms of the order."""
        black, odd = set(), []
        for y in range(32):
            for x in range(32):
                px = tuple(rows[y][3 * x : 3 * x + 3])
                if px == BLACK:
                    black.add(y * 32 + x)
                elif px != OLIVE:
                    odd.append(f"({x},{y})={px}")
        prefix = 0
        while prefix < len(self.order) and self.order[prefix] in black:
            prefix += 1
        extra = sorted(black - set(self.order[:prefix]))
        parts = [f"{len(black)} black cells, the first {prefix} of the order among them"]
        if extra:
            where = [f"{cell_of(i)} (#{self.order.index(i)})" for i in extra[:8]]
            parts.append("black beyond that prefix: " + ", ".join(where))
        if odd:
            parts.append("neither black nor olive: " + ", ".join(odd[:8]))
        return "; ".join(parts)


def image1_rows(shot, client):
    ox, oy = client[0] + IMAGE1[0], client[1] + IMAGE1[1]
    return [bytes(shot.row(ox, oy + y, 32)) for y in range(32)]


def image2_matches(shot, client, rows):
    """The magnified view shows the same pixels, each as an 8 x 8 cell with
    its grid lines."""
    ox, oy = client[0] + IMAGE2[0], client[1] + IMAGE2[1]
    grid = bytes(BLACK) * 256
    for vy in range(256):
        if vy % 8 == 0:
            want = grid
        else:
            row = rows[vy // 8]
            want = b"".join(bytes(BLACK) + row[3 * x : 3 * x + 3] * 7 for x in range(32))
        if shot.row(ox, oy + vy, 256) != want:
            return False
    return True


# ------------------------------------------------------------------ the run


class Harness:
    def __init__(self, binary, workdir, rng):
        self.binary = binary
        self.workdir = workdir
        self.rng = rng
        self.model = Model(rng)
        self.state = os.path.join(workdir, "state")
        self.journal_folder = os.path.join(self.state, "tesmora")
        self.before = os.path.join(workdir, "journals-given")
        # One home and one state folder for every start: the journals a run
        # leaves are where the next one looks.
        self.env = editor_env(os.environ, workdir)
        self.env["XDG_STATE_HOME"] = self.state
        self.log_path = os.path.join(workdir, "tesmora.log")
        self.log = open(self.log_path, "ab")
        self.servers = 0
        self.x = self.new_server()
        self.proc = None
        self.pointer = None
        self.window = None
        self.client = None
        self.menu_height = None
        self.counts = dict.fromkeys(
            (
                "starts",
                "SIGKILL",
                "racing",
                "mid-click",
                "no click",
                "restores offered",
                "exact-last",
                "one-before",
                "two-or-more-before",
                "nothing-to-offer",
                "discarded",
                "signals",
                "X server kills",
                "killed mid-copy",
                "failures",
            ),
            0,
        )
        self.failures = []
        self.cycle = 0
        self.first_failing_cycle = None
        self.last_shot = None

    # Servers and starts ---------------------------------------------------

    def new_server(self):
        self.servers += 1
        folder = os.path.join(self.workdir, f"x{self.servers}")
        os.makedirs(folder)
        return XServer(folder)

    def search(self, pattern):
        out = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", pattern], env=self.x.env, capture_output=True, timeout=TIMEOUT
        )
        return [int(w) for w in out.stdout.split()]

    def journals(self):
        return sorted(glob.glob(os.path.join(self.journal_folder, "run-*.tsj")))

    def fail(self, what):
        self.counts["failures"] += 1
        self.failures.append(what)
        self.first_failing_cycle = self.first_failing_cycle or self.cycle
        print(f"FAIL {what}", file=sys.stderr, flush=True)
        self.save_journals(f"crash-failure-{len(self.failures)}")
        self.save_screen(f"crash-failure-{len(self.failures)}")
        if len(self.failures) >= MAX_FAILURES:
            raise Stop(f"{len(self.failures)} failures; the rest of the run would tell no more")

    def keep_journals(self):
        """Copies the journals a start is about to read: by the time a
        restore looks wrong, the run has adopted them."""
        shutil.rmtree(self.before, ignore_errors=True)
        os.makedirs(self.before)
        for j in self.journals():
            shutil.copyfile(j, os.path.join(self.before, os.path.basename(j)))

    def save_journals(self, name):
        """The journals as the last start found them and as they are now,
        for --recover-list."""
        found = self.journals()
        print(f"     journals now: {[os.path.basename(j) for j in found]}", file=sys.stderr)
        if len(self.failures) > 5:
            return
        given = sorted(glob.glob(os.path.join(self.before, "*")))
        for j, when in [(j, "given") for j in given] + [(j, "now") for j in found]:
            copy = os.path.join(os.getcwd(), f"{name}-{when}-{os.path.basename(j)}")
            shutil.copyfile(j, copy)
            print(f"     kept as {copy}", file=sys.stderr)

    def save_screen(self, name):
        shot = self.last_shot
        try:
            if self.x.proc.poll() is None:
                shot = self.x.screenshot()
        except (Failure, subprocess.TimeoutExpired):
            pass
        if shot is None or len(self.failures) > 5:
            return
        path = os.path.join(os.getcwd(), name + ".png")
        if os.path.exists(CONVERT):
            shot.save_png(path)
        else:
            path = path[:-4] + ".ppm"
            with open(path, "wb") as f:
                f.write(shot.ppm)
        print(f"     screen: {path}", file=sys.stderr)

    def alive(self, what):
        status = self.proc.poll()
        if status is not None:
            how = f"status {status}" if status >= 0 else f"{signal.Signals(-status).name}, not sent by this test,"
            raise Failure(f"tesmora ended with {how} {what}")

    def start(self, cycle, answer="Return", args=()):
        """Starts the program and answers every recovery question before its
        main window shows: the first with answer, any further one with 破棄
        (one journal is all a cycle leaves). Returns how many were asked."""
        self.spawn(cycle, args)
        answered = set()
        asked = 0
        deadline = time.monotonic() + TIMEOUT
        while True:
            self.alive("before its main window showed")
            boxes = [w for w in self.search(f"^{BOX_TITLE}$") if w not in answered]
            mains = self.search("^Tesmora")
            if boxes and mains:
                self.fail(f"cycle {cycle}: the main window shows while the recovery question is asked")
            if boxes:
                box = boxes[0]
                asked += 1
                key = answer if asked == 1 else "d"
                if asked > 1:
                    self.fail(f"cycle {cycle}: recovery asked about {asked} journals; one was left by the run before")
                # The box may still be mapping; focusing it fails until it is viewable.
                out = subprocess.run(
                    ["xdotool", "windowfocus", "--sync", str(box), "key", key],
                    env=self.x.env,
                    capture_output=True,
                    timeout=TIMEOUT,
                )
                if out.returncode == 0:
                    answered.add(box)
                    self.wait_gone(box, cycle)
                continue
            if mains:
                self.window = mains[0]
                break
            if time.monotonic() > deadline:
                raise Failure(f"cycle {cycle}: neither a recovery question nor the main window after {TIMEOUT:.0f} s")
            time.sleep(POLL)
        self.find_client()
        return asked

    def spawn(self, cycle, args=()):
        self.keep_journals()
        self.log.write(f"\n=== cycle {cycle}: start on {self.x.display}\n".encode())
        self.log.flush()
        self.proc = subprocess.Popen(
            [self.binary, *args],
            env=dict(self.env, DISPLAY=self.x.display),
            cwd=self.workdir,
            stdout=self.log,
            stderr=subprocess.STDOUT,
            preexec_fn=die_with_parent,
        )
        self.counts["starts"] += 1

    def wait_gone(self, window, cycle):
        def gone():
            self.alive("while answering the recovery question")
            return window not in self.search(f"^{BOX_TITLE}$"), "the question is still on screen"

        wait_until(gone, f"cycle {cycle}: the recovery question to close")

    def find_client(self):
        wx, wy, _, _ = self.x.geometry(self.window)
        if self.menu_height is None:
            # Measured once, on a blank image: the magnified view's top grid
            # line lies 16 pixels below the client's top.
            def measured():
                self.alive("while its window was measured")
                shot = self.x.screenshot()
                for y in range(wy, wy + 100):
                    if (
                        shot.row(wx + IMAGE2[0], y, 256) == bytes(BLACK) * 256
                        and shot.px(wx + IMAGE2[0] - 1, y) != BLACK
                        and shot.px(wx + IMAGE2[0] + 1, y + 1) == OLIVE
                    ):
                        return y - wy - IMAGE2[1], ""
                return None, "no magnified view in the window's pixels"

            self.menu_height = wait_until(measured, "the window to be drawn")
        self.client = (wx, wy + self.menu_height)

    # Reading and drawing ----------------------------------------------------

    def wait_for_prefix(self, lo, hi, what):
        """Waits until both views show the image of a prefix k, lo <= k <= hi,
        and returns k. A prefix below hi is read twice, so a window caught
        half painted is not taken for a short restore."""
        allowed = {b"".join(self.model.image(k)): k for k in range(lo, hi + 1)}
        deadline = time.monotonic() + IMAGE_TIMEOUT
        seen = None
        while True:
            self.alive(f"while showing {what}")
            shot = self.x.screenshot()
            self.last_shot = shot
            rows = image1_rows(shot, self.client)
            k = allowed.get(b"".join(rows))
            if k is not None and image2_matches(shot, self.client, rows):
                if k == hi or seen == k:
                    return k
                seen = k
                continue
            seen = None
            if time.monotonic() > deadline:
                want = f"the first {lo} cells" if lo == hi else f"the first k cells, {lo} <= k <= {hi}"
                detail = self.model.explain(rows)
                if k is not None:
                    detail += "; the magnified view disagrees with the actual-size one"
                self.fail(f"{what}: want {want}; Image1 shows {detail}")
                return None
            time.sleep(POLL)

    def cell_point(self, index):
        x, y = cell_of(index)
        return self.client[0] + IMAGE2[0] + 8 * x + 4, self.client[1] + IMAGE2[1] + 8 * y + 4

    def click(self, index, press_only=False):
        """Clicks the pen on a cell (or only presses); returns when the
        events have gone to the server."""
        target = self.cell_point(index)
        button = ["mousedown" if press_only else "click", "1"]
        # A move onto where the pointer already is would wait for a motion
        # that never comes: a cell whose click was lost is clicked again.
        move = [] if target == self.pointer else ["mousemove", "--sync", *target]
        self.x.xdo(*move, *button)
        self.pointer = target

    def click_async(self, index):
        target = self.cell_point(index)
        move = [] if target == self.pointer else ["mousemove", "--sync", *map(str, target)]
        self.pointer = target
        return subprocess.Popen(["xdotool", *move, "click", "1"], env=self.x.env)

    # Cycles -----------------------------------------------------------------

    def open_cycle(self, cycle, lo, hi, what):
        """Starts the program and checks what it restores against the
        prefixes lo..hi; updates the model to the prefix shown. A restore
        is wanted exactly when something was surely drawn. When the order
        of cells is nearly used up, the journal is discarded instead."""
        if hi + 4 > len(self.model.order):
            return self.discard_cycle(cycle, lo, what)
        asked = self.start(cycle)
        if asked:
            self.counts["restores offered"] += 1
            # Only a step that changed the image is offered, and every
            # change here paints a cell.
            if hi == 0:
                self.fail(f"cycle {cycle}: recovery offered after {what}, though no click was released")
            lo = max(lo, min(hi, 1))
        elif lo > 0:
            self.fail(f"cycle {cycle}: no recovery offered after {what}, with {lo} cells surely drawn")
            hi = lo = 0
        else:
            self.counts["nothing-to-offer"] += 1
            hi = 0  # not asked: the image is new and blank
        k = self.wait_for_prefix(lo, hi, f"cycle {cycle}: the image restored after {what}")
        if k is None:
            self.reset(cycle)
            return
        if asked:
            behind = hi - k
            key = {0: "exact-last", 1: "one-before"}.get(behind, "two-or-more-before")
            self.counts[key] += 1
        self.model.k = k

    def discard_cycle(self, cycle, lo, what):
        asked = self.start(cycle, answer="d")
        if asked:
            self.counts["discarded"] += 1
        elif lo > 0:
            self.fail(f"cycle {cycle}: no recovery offered after {what}, with {lo} cells surely drawn")
        self.model.k = 0
        if self.wait_for_prefix(0, 0, f"cycle {cycle}: a blank image after 破棄") is None:
            self.reset(cycle)

    def reset(self, cycle):
        """After a wrong restore the model no longer holds: the cycle goes
        on from a blank image with no journal."""
        self.kill(signal.SIGKILL)
        for j in self.journals():
            os.unlink(j)
        self.model.k = 0
        if self.start(cycle, answer="d"):
            raise Failure(f"cycle {cycle}: recovery offered with every journal removed")
        if self.wait_for_prefix(0, 0, f"cycle {cycle}: a blank image after the journals were removed") is None:
            raise Failure(f"cycle {cycle}: no blank image on a start without journals")

    def kill(self, sig):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.send_signal(sig)
            self.proc.wait()

    def pick_cells(self, n):
        if self.model.k + n > len(self.model.order):
            n = len(self.model.order) - self.model.k
        return self.model.order[self.model.k : self.model.k + n]

    def recorded(self):
        """How many strokes the running program's journal holds whole."""
        return strokes(self.journal_folder, self.proc.pid)

    def wait_recorded(self, count, what):
        def held():
            self.alive(f"while waiting for {what}")
            n = self.recorded()
            return n >= count, f"its journal holds {n} strokes, want {count}"

        wait_until(held, what)

    def sigkill_cycle(self, cycle):
        """Draws up to four clicks and kills at a random moment; returns the
        bounds on the prefix the next start may restore: every click whose
        stroke the journal held just before the kill, at least, and every
        click released, at most."""
        base = self.model.k
        before = self.recorded()
        mode = self.rng.choices(["pause", "right-after", "racing", "mid-click", "no-click"], [35, 20, 15, 22, 8])[0]
        n = 0 if mode == "no-click" else self.rng.randint(1, 4)
        cells = self.pick_cells(n)
        released = 0
        racing = None
        for i, index in enumerate(cells):
            last = i == len(cells) - 1
            if last and mode == "mid-click":
                self.click(index, press_only=True)
                time.sleep(self.rng.uniform(0, 0.15))
            elif last and mode == "racing":
                # The kill goes out while the click is on its way: its
                # release may or may not reach the program first.
                racing = self.click_async(index)
                time.sleep(self.rng.uniform(0, 0.03))
                released += 1
            else:
                self.click(index)
                released += 1
                if not last:
                    time.sleep(self.rng.choice([0, 0, self.rng.uniform(0, 0.4)]))
        if mode == "pause":
            self.wait_recorded(before + released, f"cycle {cycle}: the {released} clicks in the journal")
        if mode in ("pause", "no-click"):
            time.sleep(self.rng.uniform(0, 0.7))
        self.alive("before it was killed")
        # Read before the kill: a stroke seen in the file is in the kernel,
        # where the kill cannot take it back.
        held = self.recorded() - before
        self.kill(signal.SIGKILL)
        if racing is not None:
            racing.wait(TIMEOUT)
        if mode == "mid-click":
            # The button stays down in the server otherwise, and the next
            # window would see a drag.
            self.x.xdo("mouseup", "1")
            self.counts["mid-click"] += 1
        if mode == "no-click":
            self.counts["no click"] += 1
        if mode == "racing":
            self.counts["racing"] += 1
        self.counts["SIGKILL"] += 1
        if held > released:
            self.fail(f"cycle {cycle}: its journal held {held} new strokes before the kill, from {released} clicks released")
        sure = min(held, released)
        return base + sure, base + released, f"SIGKILL ({mode}, {released} released, {sure} in the journal)"

    def draw_and_settle(self, cycle, n):
        """Clicks n cells and waits until they show and the journal holds
        their strokes."""
        before = self.recorded()
        cells = self.pick_cells(n)
        for index in cells:
            self.click(index)
        want = self.model.k + len(cells)
        got = self.wait_for_prefix(want, want, f"cycle {cycle}: the {len(cells)} new cells drawn")
        if got is None:
            raise Failure(f"cycle {cycle}: the pen did not draw as clicked")
        self.wait_recorded(before + len(cells), f"cycle {cycle}: the {len(cells)} clicks in the journal")
        return want

    def signal_cycle(self, cycle, sig):
        want = self.draw_and_settle(cycle, self.rng.randint(1, 4))
        sent = time.monotonic()
        self.proc.send_signal(sig)
        try:
            status = self.proc.wait(SIGNAL_EXIT)
        except subprocess.TimeoutExpired:
            self.fail(f"cycle {cycle}: still running {SIGNAL_EXIT:.0f} s after {sig.name}")
            self.kill(signal.SIGKILL)
            status = self.proc.returncode
        took = time.monotonic() - sent
        self.counts["signals"] += 1
        print(f"   {sig.name}: exited with status {status} after {took:.2f} s", flush=True)
        return want, want, sig.name

    def xkill_cycle(self, cycle):
        want = self.draw_and_settle(cycle, self.rng.randint(1, 4))
        # The new server comes up first, so it cannot take the old display.
        old, self.x = self.x, self.new_server()
        self.pointer = None
        old.proc.kill()
        old.proc.wait()
        try:
            status = self.proc.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            self.fail(f"cycle {cycle}: still running {TIMEOUT:.0f} s after its X server was killed")
            self.kill(signal.SIGKILL)
            status = self.proc.returncode
        old.log.close()
        remove_stale_display(old)
        self.counts["X server kills"] += 1
        print(f"   X server {old.display} killed: tesmora exited with status {status}; next on {self.x.display}")
        return want, want, f"its X server {old.display} was killed"

    def close_normally(self, cycle):
        """終了 and いいえ to the save question: the run ends cleanly, and its
        journal, and the adopted one, go with it."""

        def others():
            self.alive("while its menu was opened")
            return [w for w in self.search("") if w != self.window]

        before = set(others())
        self.x.xdo("windowfocus", "--sync", self.window, "key", "alt+f")
        wait_until(lambda: (set(others()) - before, "no menu yet"), f"cycle {cycle}: the File menu")
        self.x.xdo("key", "x")
        box = wait_until(lambda: self.search(f"^{BOX_TITLE}$"), f"cycle {cycle}: the save question on closing")
        self.x.xdo("windowfocus", "--sync", box[0], "key", "n")
        try:
            status = self.proc.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"cycle {cycle}: still running after 終了 and いいえ")
        if status != 0:
            self.fail(f"cycle {cycle}: exited with status {status} after 終了")
        left = self.journals()
        if left:
            self.fail(f"cycle {cycle}: journals left after a normal close: {[os.path.basename(j) for j in left]}")

    def rewritten_file_cycle(self, cycle):
        """A file drawn on and killed; meanwhile another program writes
        other pixels into it in place, the same size, and puts its old
        modification time back. The restored drawing must not take the
        file for its own: Ctrl+S asks where, and the other pixels stay."""
        picture = os.path.join(self.workdir, "pic.bmp")
        write_bmp24(picture, [[OLIVE] * 32 for _ in range(32)])
        self.model.k = 0
        self.start(cycle, answer="d", args=(picture,))
        if self.wait_for_prefix(0, 0, f"cycle {cycle}: pic.bmp opened") is None:
            return
        self.draw_and_settle(cycle, 1)
        self.kill(signal.SIGKILL)
        kept = os.stat(picture)
        write_bmp24(picture, [[BLACK] * 32 for _ in range(32)])  # truncated and written: the same inode
        os.utime(picture, ns=(kept.st_atime_ns, kept.st_mtime_ns))
        with open(picture, "rb") as f:
            other = f.read()

        if self.start(cycle) != 1:
            self.fail(f"cycle {cycle}: the drawing on pic.bmp was not offered")
            return
        if self.wait_for_prefix(1, 1, f"cycle {cycle}: the drawing on pic.bmp restored") is None:
            return
        before = set(self.search(""))
        self.x.xdo("windowfocus", "--sync", self.window, "key", "ctrl+s")
        deadline = time.monotonic() + 10
        asked = []
        while not asked and time.monotonic() < deadline:
            self.alive("after Ctrl+S")
            asked = [w for w in self.search("") if w not in before]
            time.sleep(POLL)
        if asked:
            self.x.xdo("windowfocus", "--sync", asked[0], "key", "Escape")
        else:
            self.fail(f"cycle {cycle}: Ctrl+S asked nothing, though pic.bmp was rewritten meanwhile")
        with open(picture, "rb") as f:
            if f.read() != other:
                self.fail(f"cycle {cycle}: Save wrote over the pixels another program put into pic.bmp")
        self.kill(signal.SIGKILL)

    def finish(self):
        self.kill(signal.SIGKILL)
        self.log.close()
        self.x.stop()


# ------------------------------------------------------------ killed restores


def long_journal_image():
    """Image1's rows, as bytes, after the last step of a journal that
    write_abandoned_journal wrote with LONG_STEPS steps: step k paints
    pixel (k - 1) mod 1024."""
    pixels = [list(OLIVE) * 32 for _ in range(32)]
    for k in range(1, LONG_STEPS):
        y, x = divmod((k - 1) % 1024, 32)
        pixels[y][3 * x : 3 * x + 3] = [k % 256, 2 * k % 256, 255 - k % 256]
    return [bytes(row) for row in pixels]


def restore_and_kill(h, cycle, delay):
    """Starts the program, answers its one question with 復元 and kills it
    delay seconds later, whether or not its window shows by then; with no
    delay, once its main window shows. Returns how long after the answer
    the kill came."""
    h.spawn(cycle)

    def answered():
        h.alive("before it asked")
        boxes = h.search(f"^{BOX_TITLE}$")
        if not boxes:
            return False, "no question yet"
        # The box may still be mapping; focusing it fails until it is viewable.
        out = subprocess.run(
            ["xdotool", "windowfocus", "--sync", str(boxes[0]), "key", "Return"],
            env=h.x.env,
            capture_output=True,
            timeout=TIMEOUT,
        )
        return out.returncode == 0, "the question could not be focused"

    wait_until(answered, f"cycle {cycle}: the question to be answered")
    sent = time.monotonic()
    if delay is None:
        wait_until(lambda: h.alive("while restoring") or h.search("^Tesmora"), f"cycle {cycle}: the restored window")
    else:
        time.sleep(delay)
    took = time.monotonic() - sent
    h.kill(signal.SIGKILL)
    h.counts["SIGKILL"] += 1
    return took


def recover_list(h):
    out = subprocess.run(
        [h.binary, "--recover-list"], env=h.env, capture_output=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL
    )
    return out.returncode, out.stdout.decode(errors="replace"), out.stderr.decode(errors="replace")


def long_restore_run(h, write_journal):
    """Restores of a long journal, killed at random moments, and the start
    after each: one image offered, the journal's last."""
    want = long_journal_image()
    # The menu is measured on a blank image.
    h.start(0, answer="d")
    h.kill(signal.SIGKILL)
    # When the kills may come, after 復元: the first restore is let finish
    # and timed, and the bounds then close in on the copy, kill by kill,
    # from what each one left: the journal restored and the run's own
    # (before the copy), the journal restored and the copy unfinished (in
    # the middle of it), or the copy alone (after it).
    lo = hi = None
    for cycle in range(0, RESTORES + 1):
        for name in os.listdir(h.journal_folder):
            os.unlink(os.path.join(h.journal_folder, name))
        made = subprocess.run(
            [write_journal, h.state, str(LONG_STEPS), str(int(time.time() * 1000))], capture_output=True, timeout=60
        )
        if made.returncode != 0:
            raise Failure(f"write_abandoned_journal failed: {made.stderr.decode(errors='replace')}")
        restored_name = made.stdout.decode().strip()
        delay = None
        if hi is not None:
            # A little wider each time: no two runs take quite as long.
            lo, hi = 0.8 * lo, 1.25 * hi + 0.002
            delay = h.rng.uniform(lo, hi)
        took = restore_and_kill(h, cycle, delay)
        left = sorted(os.listdir(h.journal_folder))
        if hi is None:
            lo, hi = 0.0, took
        elif restored_name not in left:
            hi = took
        elif any(name.endswith(".filling") for name in left):
            h.counts["killed mid-copy"] += 1
        else:
            lo = took
        what = f"cycle {cycle}: killed {took:.3f} s after 復元, leaving {left}"

        status, listed, errors = recover_list(h)
        lines = listed.splitlines()
        fields = lines[0].split("\t") if len(lines) == 1 else []
        if status != 0 or len(fields) != 5 or fields[2] != str(LONG_STEPS) or errors:
            h.fail(f"{what}: --recover-list says {listed!r} {errors!r}, not one image of {LONG_STEPS} steps")

        if h.start(cycle) != 1:
            h.fail(f"{what}: the next start did not offer the image once")
            h.kill(signal.SIGKILL)
            continue
        h.counts["restores offered"] += 1

        def restored():
            h.alive("while showing the restored image")
            shot = h.x.screenshot()
            h.last_shot = shot
            return image1_rows(shot, h.client) == want, "Image1 shows another image"

        try:
            wait_until(restored, f"{what}: the journal's last image", IMAGE_TIMEOUT)
        except Failure as e:
            h.fail(str(e))
        # The restoring run's journal alone: what the killed one left is gone.
        now = os.listdir(h.journal_folder)
        if len(now) != 1 or not now[0].endswith(".tsj"):
            h.fail(f"{what}: the next start left {sorted(now)}")
        h.kill(signal.SIGKILL)
        print(f"   {what}: the start after restored it", flush=True)
    print(f"ok   {RESTORES} restores of {LONG_STEPS} steps killed", flush=True)


def remove_stale_display(server):
    """A killed Xvfb leaves its lock and socket; they go when they are its."""
    number = server.display.lstrip(":")
    lock = f"/tmp/.X{number}-lock"
    try:
        with open(lock, encoding="ascii") as f:
            if int(f.read().strip()) != server.proc.pid:
                return
        os.unlink(lock)
        os.unlink(f"/tmp/.X11-unix/X{number}")
    except (OSError, ValueError):
        pass


def run(h):
    lo = hi = 0
    what = "nothing: the first start"
    started = time.monotonic()

    def next_cycle():
        if LAST_CYCLE and h.cycle >= LAST_CYCLE:
            raise LastCycleDone()
        h.cycle += 1
        return h.cycle

    # SIGKILL at random moments.
    for _ in range(KILLS):
        c = next_cycle()
        h.open_cycle(c, lo, hi, what)
        lo, hi, what = h.sigkill_cycle(c)
        if c % 25 == 0:
            print(f"   {c} cycles, {time.monotonic() - started:.0f} s: {counts_line(h.counts)}", flush=True)
    print(f"ok   {KILLS} SIGKILL cycles ({time.monotonic() - started:.1f} s)", flush=True)

    # Signals that ask the program to go: every step is kept.
    for sig in [signal.SIGTERM] * 5 + [signal.SIGHUP, signal.SIGINT]:
        c = next_cycle()
        h.open_cycle(c, lo, hi, what)
        lo, hi, what = h.signal_cycle(c, sig)
    print("ok   SIGTERM x 5, SIGHUP, SIGINT", flush=True)

    # The X server killed under the program.
    for _ in range(3):
        c = next_cycle()
        h.open_cycle(c, lo, hi, what)
        lo, hi, what = h.xkill_cycle(c)
    print("ok   X server killed x 3", flush=True)

    # The last restore, then a normal close leaves nothing to offer.
    c = next_cycle()
    h.open_cycle(c, lo, hi, what)
    h.close_normally(c)
    c = next_cycle()
    h.model.k = 0
    if h.start(c):
        h.fail(f"cycle {c}: recovery offered after a normal close")
    h.wait_for_prefix(0, 0, f"cycle {c}: a blank image after a normal close")
    h.kill(signal.SIGKILL)
    print("ok   normal close leaves no journal", flush=True)

    h.rewritten_file_cycle(next_cycle())
    print("ok   a file rewritten with its old time put back is not saved over", flush=True)


def counts_line(counts):
    return ", ".join(f"{k} {v}" for k, v in counts.items())


def replay_command(seed, cycle, binary):
    """The one command line that runs this case again: the same random
    choices, the same settings, up to the cycle given. Timing is the
    machine's own, so a race may need a few runs to come out the same."""
    env = {"TESMORA_CRASH_SEED": seed, "TESMORA_CRASH_KILLS": KILLS, "TESMORA_CRASH_LAST_CYCLE": cycle}
    if "TESMORA_E2E_TIMEOUT" in os.environ:
        env["TESMORA_E2E_TIMEOUT"] = os.environ["TESMORA_E2E_TIMEOUT"]
    # Kept, so the journals and logs of the run can be looked at after it.
    env["TESMORA_E2E_KEEP"] = 1
    words = [f"{k}={shlex.quote(str(v))}" for k, v in env.items()]
    return " ".join(words + [shlex.join([sys.executable, os.path.abspath(__file__), binary])])


def main():
    if len(sys.argv) not in (2, 4) or (len(sys.argv) == 4 and sys.argv[2] != "--long-restore"):
        print(__doc__, file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    write_journal = os.path.abspath(sys.argv[3]) if len(sys.argv) == 4 else None
    code = missing_tools_exit_code(NEEDED)
    if code is not None:
        return code
    if not program_asks_about_recovery(binary):
        return unavailable_exit_code(f"{binary} keeps no recovery journal: it has no recovery question to ask")
    seed = int(os.environ.get("TESMORA_CRASH_SEED") or random.SystemRandom().randrange(1 << 32))
    print(f"seed {seed} (TESMORA_CRASH_SEED={seed} repeats this run's choices)", flush=True)
    rng = random.Random(seed)
    workdir = os.path.realpath(tempfile.mkdtemp(prefix="tesmora-crash-"))
    h = None
    started = time.monotonic()
    try:
        h = Harness(binary, workdir, rng)
        if write_journal:
            long_restore_run(h, write_journal)
        else:
            run(h)
    except LastCycleDone:
        print(f"stopped after cycle {h.cycle}, as TESMORA_CRASH_LAST_CYCLE={LAST_CYCLE} asks", flush=True)
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"FAIL: {e}", file=sys.stderr)
        if h is None:
            return 1
        if not isinstance(e, Stop):
            h.counts["failures"] += 1
            h.failures.append(str(e))
            h.first_failing_cycle = h.first_failing_cycle or h.cycle
            h.save_journals("crash-failure")
            h.save_screen("crash-failure")
    finally:
        if h is not None:
            if h.proc is not None and h.failures:
                with open(h.log_path, "rb") as f:
                    tail = f.read()[-3000:].decode(errors="replace")
                print("     tesmora's output, last runs:\n" + tail, file=sys.stderr)
            h.finish()
        remove_workdir(workdir)
    print(f"counts: {counts_line(h.counts)}")
    took = time.monotonic() - started
    if not h.failures:
        print(f"PASS in {took:.1f} s, seed {seed}")
        return 0
    cycle = max(h.first_failing_cycle or h.cycle, 1)
    print(f"FAIL in {took:.1f} s, seed {seed}: {len(h.failures)} failures, the first in cycle {cycle}", flush=True)
    print(f"replay: {replay_command(seed, cycle, binary)}", flush=True)
    return 1


if __name__ == "__main__":
    sys.exit(main())
