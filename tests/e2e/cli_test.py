#!/usr/bin/env python3
"""The command line, as a script or a file manager uses it: --help and
--version print and exit, and --export converts a picture with no window and
no display at all.

    cli_test.py TESMORA
"""

import os
import struct
import subprocess
import sys
import tempfile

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


def main():
    binary = os.path.abspath(sys.argv[1])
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
    expect(out.returncode == 0 and "--export" in out.stdout, "--help names --export")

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

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
