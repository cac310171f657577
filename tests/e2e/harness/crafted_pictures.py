"""Pictures made byte by byte for the clipboard's end-to-end test and its
benchmark: small files whose decoding would cost far more than their size."""

import struct
import zlib


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, idat, colour_type=6):
    ihdr = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b"")


def png_bomb(mebibytes=16):
    """A 32 x 32 PNG whose data inflates to `mebibytes` MiB of zeros."""
    return png(32, 32, zlib.compress(bytes(mebibytes << 20), 9))


def png_of_side(side):
    """A side x side RGBA PNG of zeros; its data stays small."""
    raw = zlib.compressobj(9)
    row = bytes(1 + 4 * side)
    out = b"".join(raw.compress(row) for _ in range(side)) + raw.flush()
    return png(side, side, out)


def ico_holding(payload, side=32):
    """An ICO whose one image is `payload` (a PNG)."""
    entry = struct.pack("<BBBBHHII", side % 256, side % 256, 0, 0, 1, 32, len(payload), 22)
    return struct.pack("<HHH", 0, 1, 1) + entry + payload


def jpeg_with_repeated_scans(jpeg, times):
    """The JPEG with its first scan's header repeated `times` more times
    before the end, each with no data: every scan has a decoder visit the
    whole picture."""
    first = jpeg.index(b"\xff\xda")
    length = struct.unpack(">H", jpeg[first + 2:first + 4])[0]
    header = jpeg[first:first + 2 + length]
    return jpeg[:-2] + header * times + b"\xff\xd9"
