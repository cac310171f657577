#!/usr/bin/env python3
"""The command line, as a script or a file manager uses it: --help and
--version print and exit, --export converts a picture, and --recover-list and
--recover reach the images a crashed run left unsaved, all with no window and
no display at all.

    cli_test.py TESMORA WRITE_ABANDONED_JOURNAL
"""

import os
import stat
import struct
import subprocess
import sys
import tempfile
import time

OLIVE = (128, 128, 0)


def write_bmp24(path, pixels):
    """A bottom-up 24-bit BMP of rows of (r, g, b)."""
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        data += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def read_bmp24(path):
    with open(path, "rb") as f:
        raw = f.read()
    offset, = struct.unpack_from("<I", raw, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", raw, 18)
    assert bits == 24, f"{path}: {bits} bits"
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        at = offset + y * stride
        rows.append([(raw[at + 3 * x + 2], raw[at + 3 * x + 1], raw[at + 3 * x]) for x in range(width)])
    return rows[::-1] if height > 0 else rows


def journal_image(steps):
    """The last image of a journal write_abandoned_journal wrote with that many whole steps."""
    image = [[OLIVE] * 32 for _ in range(32)]
    for k in range(1, steps):
        image[(k - 1) // 32][(k - 1) % 32] = (k % 256, 2 * k % 256, 255 - k % 256)
    return image


def check_recovery(binary, write_journal, base_env, expect):
    """Journals left behind by killed runs, listed and written out."""
    with tempfile.TemporaryDirectory() as text_folder:
        folder = os.fsencode(text_folder)
        state = os.path.join(folder, b"state")
        journals = os.path.join(state, b"tesmora")
        # Local time is the zone's: nine hours ahead, with no zone files needed.
        env = dict(base_env, XDG_STATE_HOME=os.fsdecode(state), TZ="JST-9")

        def run(*args):
            out = subprocess.run([os.fsencode(binary), *args], env=env, capture_output=True, timeout=60,
                                 stdin=subprocess.DEVNULL)
            return out.returncode, out.stdout.decode(errors="replace"), out.stderr.decode(errors="replace")

        def make(steps, when, *extra):
            out = subprocess.run([write_journal, state, str(steps), str(when), *extra], capture_output=True, timeout=60)
            assert out.returncode == 0, out.stderr
            return os.path.join(journals, out.stdout.strip())

        def local(ms):
            return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(ms // 1000 + 9 * 3600))

        status, listed, errors = run(b"--recover-list")
        expect(status == 0 and listed == "Nothing to recover.\n" and not errors,
               f"--recover-list with nothing kept: {status}, {listed!r}, {errors!r}")
        status, _, errors = run(b"--recover", b"1", os.path.join(folder, b"none.png"))
        expect(status == 2 and "nothing to recover" in errors and not os.path.exists(os.path.join(folder, b"none.png")),
               f"--recover 1 with nothing kept is a usage error: {status}, {errors!r}")

        t = 1_765_000_000_000
        oldest = make(40, t, b"/home/u/a.bmp")
        make(3, t + 60_000)  # never saved: no name
        make(5, t + 30_000, b"/tmp/caf\xe9\n.bmp")
        make(4, t + 90_000, b"/home/u/saved.bmp", b"--saved")  # everything reached its file
        # A record torn by the crash: the steps before it are still good.
        with open(oldest, "r+b") as f:
            f.truncate(os.path.getsize(oldest) - 3)

        status, listed, errors = run(b"--recover-list")
        wanted = (f"1\t{local(t + 60_000)}\t3\tok\t(名前なし)\n"
                  f"2\t{local(t + 30_000)}\t5\tok\t/tmp/caf\ufffd\ufffd.bmp\n"
                  f"3\t{local(t - 1000)}\t39\tdamaged\t/home/u/a.bmp\n")
        expect(status == 0 and listed == wanted and not errors,
               f"--recover-list, newest first, the saved one left out:\n{listed}{errors}")

        for number, steps, name in ((b"1", 3, b"one.png"), (b"2", 5, b"two.ico"), (b"3", 39, b"three.bmp"),
                                    (b"3", 39, b"\xff.PNG")):
            target = os.path.join(folder, name)
            status, _, errors = run(b"--recover", number, target)
            back = target + b".bmp"
            converted = run(b"--export", back, target)[0] == 0
            expect(status == 0 and converted and read_bmp24(back) == journal_image(steps),
                   f"--recover {number.decode()} {name!r} writes the last whole step's pixels: {errors.strip()}")
        status, again, _ = run(b"--recover-list")
        expect(status == 0 and again == listed, "the journals are kept after --recover")
        status, _, errors = run(b"--recover=1", b"--", os.path.join(folder, b"-dash.png"))
        expect(status == 0 and os.path.exists(os.path.join(folder, b"-dash.png")),
               f"--recover=N -- OUT: {errors.strip()}")

        out_png = os.path.join(folder, b"u.png")
        mistakes = [
            ((b"--recover", b"0", out_png), "'0'"),
            ((b"--recover", b"4", out_png), "no image 4; --recover-list shows 3"),
            ((b"--recover", b"one", out_png), "'one'"),
            ((b"--recover", b"-1", out_png), "-1"),
            ((b"--recover", b"1"), "needs OUT"),
            ((b"--recover", b"1", out_png, b"extra"), "'extra'"),
            ((b"--recover", b"1", os.path.join(folder, b"u.gif")), ".png, .ico or .bmp"),
            ((b"--recover",), "Missing value"),
            ((b"--recover-list", b"extra"), "'extra'"),
            ((b"--recover-list", b"--recover", b"1", out_png), "go alone"),
            ((b"--export", out_png, b"--recover", b"1", oldest), "go alone"),
        ]
        for args, problem in mistakes:
            status, listed, errors = run(*args)
            expect(status == 2 and problem in errors and "Usage:" in errors and not listed
                   and not os.path.exists(out_png) and not os.path.exists(os.path.join(folder, b"u.gif")),
                   f"{b' '.join(args).decode(errors='replace')}: status {status}, {errors.strip()!r}")

        missing = os.path.join(folder, b"gone", b"x.png")
        status, _, errors = run(b"--recover", b"1", missing)
        expect(status == 1 and "gone/x.png を作成できません" in errors,
               f"a file that cannot be written fails: {status}, {errors.strip()!r}")

        # A folder others could read is not ours to use: said once, nothing listed.
        os.chmod(journals, 0o755)
        for args in ((b"--recover-list",), (b"--recover", b"1", out_png)):
            status, listed, errors = run(*args)
            expect(status == 1 and "open to other users" in errors and not listed and not os.path.exists(out_png),
                   f"{args[0].decode()} refuses a folder of mode 0755: {status}, {errors.strip()!r}")
        expect(stat.S_IMODE(os.stat(journals).st_mode) == 0o755 and len(os.listdir(journals)) == 4,
               "a refused folder is left as it was")


def check_listed_steps(binary, write_journal, base_env, expect):
    """--recover-list counts the steps the restored history shows: a window
    that opened a file keeps none of the blank image it started with."""
    with tempfile.TemporaryDirectory() as folder:
        state = os.path.join(folder, "state")
        env = dict(base_env, XDG_STATE_HOME=state)
        made = subprocess.run([write_journal, state, "6", "1765000000000", "/home/u/b.bmp", "--opened"],
                              capture_output=True, timeout=60)
        out = subprocess.run([binary, "--recover-list"], env=env, capture_output=True, text=True, timeout=60,
                             stdin=subprocess.DEVNULL)
        fields = out.stdout.rstrip("\n").split("\t")
        expect(made.returncode == 0 and out.returncode == 0 and len(fields) == 5 and fields[2] == "5",
               f"--recover-list counts an opened image's 5 steps, not its journal's 6: {out.stdout!r}")


def main():
    binary = os.path.abspath(sys.argv[1])
    write_journal = os.path.abspath(sys.argv[2])
    # No display of any kind: the conversion must not need one.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    failures = []

    def run(*args, cwd=None):
        return subprocess.run([binary, *args], env=env, capture_output=True, text=True, timeout=60,
                              stdin=subprocess.DEVNULL, cwd=cwd)

    def run_bytes(*args):
        # The names as bytes, exactly as a shell passes any name it is given.
        return subprocess.run([os.fsencode(binary), *args], env=env, capture_output=True, timeout=60,
                              stdin=subprocess.DEVNULL)

    def expect(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)

    out = run("--version")
    expect(out.returncode == 0 and out.stdout.strip().startswith("Tesmora "), f"--version prints {out.stdout!r}")
    out = run("--help")
    expect(out.returncode == 0 and all(o in out.stdout for o in ("--export", "--recover-list", "--recover <N>")),
           "--help names --export, --recover-list and --recover")

    with tempfile.TemporaryDirectory() as folder:
        image = [[OLIVE] * 32 for _ in range(32)]
        image[0][0] = (0, 0, 0)
        image[5][7] = (250, 10, 20)
        source = os.path.join(folder, "in.bmp")
        write_bmp24(source, image)
        for name in ("out.png", "out.ico"):
            target = os.path.join(folder, name)
            out = run("--export", target, source)
            expect(out.returncode == 0 and os.path.getsize(target) > 0, f"--export {name}: {out.stderr.strip()}")
            back = os.path.join(folder, name + ".bmp")
            out = run("--export", back, target)
            expect(out.returncode == 0 and read_bmp24(back) == image, f"{name} converts back to the same pixels")

        out = run("--export", os.path.join(folder, "x.png"), os.path.join(folder, "missing.bmp"))
        expect(out.returncode != 0 and "は開けません" in out.stderr, f"a missing file fails: {out.stderr.strip()}")
        out = run("--export", os.path.join(folder, "x.gif"), source)
        expect(out.returncode != 0 and "を作成できません" in out.stderr, f"an unknown format fails: {out.stderr.strip()}")
        expect(not os.path.exists(os.path.join(folder, "x.png")), "a failed conversion writes nothing")

        # A command line the program cannot take is a usage error, told
        # without a display: what is wrong, then the usage.
        out_png = os.path.join(folder, "u.png")
        mistakes = [
            (("a.bmp", "b.bmp"), "'b.bmp'"),
            (("--", "a.bmp", "--b.bmp"), "'--b.bmp'"),
            (("--export", out_png), "needs a FILE"),
            (("--export", out_png, source, "extra"), "'extra'"),
            (("--export", out_png, "--", source, "--extra"), "'--extra'"),
            (("--export", out_png, source, "--bogus"), "bogus"),
            (("--export",), "Missing value"),
        ]
        for args, problem in mistakes:
            out = run(*args)
            expect(out.returncode == 2 and problem in out.stderr and "Usage:" in out.stderr
                   and not out.stdout and not os.path.exists(out_png),
                   f"{' '.join(args)}: status {out.returncode}, {out.stderr.strip()!r}")

        # "--" ends the options: what follows is a file, whatever its name.
        os.rename(source, os.path.join(folder, "--odd.bmp"))
        out = run("--export", "odd.png", "--", "--odd.bmp", cwd=folder)
        expect(out.returncode == 0 and os.path.exists(os.path.join(folder, "odd.png")),
               f"--export OUT -- --odd.bmp converts that file: {out.stderr.strip()}")
        os.rename(os.path.join(folder, "--odd.bmp"), source)

    # Names that are not UTF-8 reach the file system as their bytes.
    with tempfile.TemporaryDirectory() as text_folder:
        folder = os.fsencode(text_folder)
        image = [[OLIVE] * 32 for _ in range(32)]
        image[3][4] = (1, 2, 3)
        latin1 = os.path.join(folder, b"caf\xe9.bmp")
        write_bmp24(latin1, image)
        out = run_bytes(b"--export", os.path.join(folder, b"\xff.png"), latin1)
        expect(out.returncode == 0 and sorted(os.listdir(folder)) == [b"caf\xe9.bmp", b"\xff.png"],
               f"--export \\xff.png caf\\xe9.bmp writes under those bytes: {os.listdir(folder)}, "
               f"{out.stderr.decode(errors='replace').strip()}")
        back = os.path.join(folder, b"back\xfe.bmp")
        out = run_bytes(b"--export=" + back, os.path.join(folder, b"\xff.png"))
        expect(out.returncode == 0 and os.path.exists(back) and read_bmp24(back) == image, "--export=OUT takes its name as bytes too")
        out = run_bytes(b"--export", os.path.join(folder, b"y.png"), os.path.join(folder, b"gone\xe9.bmp"))
        expect(out.returncode == 1 and "gone\ufffd.bmp は開けません".encode() in out.stderr,
               f"a missing name shows decoded for reading: {out.stderr.decode(errors='replace').strip()}")

    check_recovery(binary, write_journal, env, expect)
    check_listed_steps(binary, write_journal, env, expect)

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
