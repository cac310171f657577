"""Pictures as the end-to-end tests see them: screenshots and files read back
by ImageMagick, never by the editor's own code, and pictures the tests
write themselves so they own their input."""

import subprocess

from .waiting import TIMEOUT, Failure

IMPORT = "/usr/bin/import"
CONVERT = "/usr/bin/convert"

OLIVE = (128, 128, 0)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)


class Picture:
    """An RGB raster read from a binary PPM."""

    def __init__(self, ppm):
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos : pos + 1].isspace():
                pos += 1
            if ppm[pos : pos + 1] == b"#":
                pos = ppm.index(b"\n", pos)
                continue
            end = pos
            while not ppm[end : end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Failure(f"unexpected picture header {fields!r}")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[pos + 1 : pos + 1 + self.width * self.height * 3]
        if len(self.data) != self.width * self.height * 3:
            raise Failure("truncated picture")
        self.ppm = ppm

    def px(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i : i + 3])

    def row(self, x, y, n):
        i = (y * self.width + x) * 3
        return self.data[i : i + 3 * n]

    def save_png(self, path):
        subprocess.run([CONVERT, "ppm:-", path], input=self.ppm, check=False, timeout=TIMEOUT)


def read_image_file(path):
    """The file's pixels, decoded by ImageMagick."""
    out = subprocess.run([CONVERT, path, "-depth", "8", "ppm:-"], capture_output=True, timeout=TIMEOUT)
    if out.returncode != 0:
        raise Failure(f"ImageMagick cannot read {path}: {out.stderr.decode(errors='replace').strip()}")
    return Picture(out.stdout)


def read_argb(path):
    """A picture file as ARGB integers, row by row, read by ImageMagick."""
    raw = subprocess.run([CONVERT, path, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
    return [
        (raw[i + 3] << 24) | (raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2] for i in range(0, len(raw), 4)
    ]


def blank_image():
    return [[OLIVE] * 32 for _ in range(32)]


def copy_image(image):
    return [list(r) for r in image]


def fill(image, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            image[y][x] = colour


def write_bmp24(path, pixels):
    """A plain bottom-up 24-bit BMP, written here so the test owns its input."""
    h, w = len(pixels), len(pixels[0])
    stride = (w * 3 + 3) & ~3
    body = bytearray()
    for y in reversed(range(h)):
        row = bytearray()
        for r, g, b in pixels[y]:
            row += bytes((b, g, r))
        body += row + bytes(stride - len(row))
    header = b"BM" + (54 + len(body)).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + w.to_bytes(4, "little") + h.to_bytes(4, "little")
    info += (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(4) + len(body).to_bytes(4, "little")
    info += (2835).to_bytes(4, "little") * 2 + bytes(8)
    with open(path, "wb") as f:
        f.write(header + info + body)


def and_pattern_64():
    """A 64 x 64 picture whose 2 x 2 blocks hold four different colours.

    Each block is a base colour with one distinct low bit set in each pixel,
    so only an AND of the whole block gives the base back; keeping any one
    pixel of the block would leave a stray bit.
    """
    extra = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (2, 0, 0)]
    big = [[None] * 64 for _ in range(64)]
    small = blank_image()
    for by in range(32):
        for bx in range(32):
            base = (bx * 8, by * 8, ((bx + by) % 4) * 64)
            small[by][bx] = base
            for k, (dx, dy) in enumerate(((0, 0), (1, 0), (0, 1), (1, 1))):
                big[2 * by + dy][2 * bx + dx] = tuple(c | e for c, e in zip(base, extra[k]))
    return big, small


def describe_diff(diffs, limit=6):
    more = f" … and {len(diffs) - limit} more" if len(diffs) > limit else ""
    return "; ".join(diffs[:limit]) + more
