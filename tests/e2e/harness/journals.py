"""A run's recovery journal read from outside, as the proof that a step was
recorded: a record is in the kernel once the editor has written it, so it
survives a SIGKILL sent after it is seen here.

Only the framing is read (a 16-byte file header, then per record a magic, a
payload length, the payload and a CRC32 of the length and payload, all
little-endian) and each payload's first byte, the kind of step.
"""

import glob
import os
import struct
import zlib

FILE_HEADER = 16
RECORD_MAGIC = 0x54535243
STROKE = 0


def run_journal(folder, pid):
    """The journal the run with this process id writes, or None before it
    has made one. Its name is run-TIME-PID-RANDOM.tsj."""
    found = glob.glob(os.path.join(glob.escape(folder), f"run-*-{pid}-*.tsj"))
    return found[0] if len(found) == 1 else None


def step_kinds(path):
    """The kind of each whole record, oldest first. A record still being
    written, or torn, ends the list, as it ends the journal for a reader."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return []
    kinds, at = [], FILE_HEADER
    while at + 8 <= len(data):
        magic, length = struct.unpack_from("<II", data, at)
        end = at + 8 + length + 4
        if magic != RECORD_MAGIC or length == 0 or end > len(data):
            break
        (crc,) = struct.unpack_from("<I", data, end - 4)
        if zlib.crc32(data[at + 4 : end - 4]) != crc:
            break
        kinds.append(data[at + 8])
        at = end
    return kinds


def strokes(folder, pid):
    """How many strokes the run's journal holds whole."""
    path = run_journal(folder, pid)
    return 0 if path is None else sum(1 for kind in step_kinds(path) if kind == STROKE)
