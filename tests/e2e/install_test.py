#!/usr/bin/env python3
"""Installs the build into a fresh prefix and checks what a desktop needs:
the program, a menu entry that desktop-file-validate accepts and that points
at both, the icon in every hicolor size, all drawn from the one design, the
metadata and the manual page, and a desktop database that offers the program
for BMP files. Then uninstalls, and checks that nothing of it is left.

Usage: install_test.py CMAKE BUILD_DIR APP_ID
Exit status 0 on success, 1 on a failure, 77 when the tools are missing
outside CI (in CI, CI=true, missing tools are a failure).
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

from harness.needed_tools import missing_tools_exit_code

SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
CONVERT = "/usr/bin/convert"
NEEDED = ["desktop-file-validate", "update-desktop-database", CONVERT]


class Failure(Exception):
    pass


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(26)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise Failure(f"{path} is not a PNG file")
    width, height = struct.unpack(">II", head[16:24])
    return width, height, head[25]  # colour type 6 is RGBA


def rgba(path):
    out = subprocess.run([CONVERT, path, "-depth", "8", "rgba:-"], capture_output=True, timeout=60)
    if out.returncode != 0:
        raise Failure(f"ImageMagick cannot read {path}")
    data = out.stdout
    return [data[i : i + 4] for i in range(0, len(data), 4)]


def desktop_entry(path):
    entry, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, _, value = line.partition("=")
                entry[key] = value
    return entry


def check(prefix, app_id):
    problems = []
    binary = os.path.join(prefix, "bin", "tesmora")
    if not os.access(binary, os.X_OK):
        problems.append("bin/tesmora missing or not executable")

    desktop = os.path.join(prefix, "share", "applications", f"{app_id}.desktop")
    if not os.path.isfile(desktop):
        raise Failure(f"share/applications/{app_id}.desktop missing")
    for rel in (f"share/metainfo/{app_id}.metainfo.xml", "share/man/man1/tesmora.1.gz"):
        if not os.path.isfile(os.path.join(prefix, rel)):
            problems.append(f"{rel} missing")
    # The install rebuilt the desktop database: BMP files are offered to us.
    cache = os.path.join(prefix, "share", "applications", "mimeinfo.cache")
    offered = []
    if os.path.isfile(cache):
        with open(cache, encoding="utf-8") as f:
            offered = [line.strip() for line in f if line.startswith("image/bmp=")]
    if not any(f"{app_id}.desktop" in line.split("=", 1)[1].split(";") for line in offered):
        problems.append(f"mimeinfo.cache does not offer {app_id}.desktop for image/bmp: {offered}")
    out = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True, timeout=60)
    # Hints and warnings count too: the entry should be clean, not merely accepted.
    if out.returncode != 0 or out.stdout.strip() or out.stderr.strip():
        problems.append(f"desktop-file-validate: {(out.stdout + out.stderr).strip()}")
    entry = desktop_entry(desktop)
    wanted = {"Type": "Application", "Name": "Tesmora", "Icon": "tesmora", "Exec": "tesmora %f"}
    for key, value in wanted.items():
        if entry.get(key) != value:
            problems.append(f"desktop entry {key}={entry.get(key)!r}, want {value!r}")
    for key, value in (("Categories", "Graphics"), ("Categories", "RasterGraphics"), ("MimeType", "image/bmp")):
        if value not in entry.get(key, "").split(";"):
            problems.append(f"desktop entry {key} lacks {value}")

    icons = {}
    for size in SIZES:
        rel = f"share/icons/hicolor/{size}x{size}/apps/tesmora.png"
        path = os.path.join(prefix, rel)
        if not os.path.isfile(path):
            problems.append(f"{rel} missing")
            continue
        width, height, colour_type = png_size(path)
        if (width, height) != (size, size):
            problems.append(f"{rel} is {width} x {height}")
            continue
        if colour_type != 6:
            problems.append(f"{rel} has no alpha channel (PNG colour type {colour_type})")
        icons[size] = rgba(path)
    if problems:
        return problems

    # The design's background is transparent and its picture is not.
    design = icons[32]
    alphas = {p[3] for p in design}
    if alphas != {0, 255}:
        problems.append(f"32 x 32 icon alpha values {sorted(alphas)}, want transparent background and opaque picture")
    # Whole multiples are the design with each pixel repeated, edges kept hard.
    for size in (64, 128, 256):
        k = size // 32
        bad = [
            (x, y) for y in range(size) for x in range(size) if icons[size][y * size + x] != design[(y // k) * 32 + x // k]
        ]
        if bad:
            problems.append(f"{size} x {size} icon is not the design scaled {k} times: first differs at {bad[0]}")
    # Smaller and in-between sizes still show the picture.
    for size in (16, 22, 24, 48):
        opaque = sum(1 for p in icons[size] if p[3] > 128)
        if not size * size // 4 < opaque < size * size:
            problems.append(f"{size} x {size} icon has {opaque} opaque pixels of {size * size}")
    return problems


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    cmake, build, app_id = sys.argv[1:]
    code = missing_tools_exit_code(NEEDED)
    if code is not None:
        return code
    prefix = tempfile.mkdtemp(prefix="tesmora-install-")
    try:
        out = subprocess.run([cmake, "--install", build, "--prefix", prefix], capture_output=True, text=True, timeout=300)
        if out.returncode != 0:
            raise Failure(f"cmake --install failed:\n{out.stdout}{out.stderr}")
        problems = check(prefix, app_id)
        if problems:
            raise Failure("\n  ".join(["the installed tree is wrong:"] + problems))

        out = subprocess.run([cmake, "--build", build, "--target", "uninstall"], capture_output=True, text=True, timeout=300)
        if out.returncode != 0:
            raise Failure(f"the uninstall target failed:\n{out.stdout}{out.stderr}")
        # Folders may stay; every file goes, but for the rebuilt (now empty) database.
        left = [os.path.relpath(os.path.join(d, f), prefix) for d, _, files in os.walk(prefix) for f in files]
        if left != ["share/applications/mimeinfo.cache"]:
            raise Failure(f"uninstall left {sorted(left)}")
        with open(os.path.join(prefix, left[0]), encoding="utf-8") as f:
            if app_id in f.read():
                raise Failure("after uninstall the desktop database still offers the program")
        print(f"PASS: {len(SIZES)} icon sizes, a valid desktop entry, metadata, manual page, database; uninstalled")
        return 0
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
