"""Reads an 8-bit RGBA PNG without interlacing, as the asset pack writes
its texture page. Anything else, or a broken file, is refused with a
message.
"""
import struct
import zlib


class PngError(Exception):
    pass


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_rgba(data, rows_wanted=None):
    """(width, height, rows): rows[y] holds 4 bytes a pixel; only the first
    rows_wanted rows when that is given."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise PngError("not a PNG file")
    at, header, compressed = 8, None, b""
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if at + 12 + length > len(data):
            raise PngError("chunk %r runs past the end of the file" % kind)
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            if length != 13:
                raise PngError("header of %d bytes" % length)
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    if header is None:
        raise PngError("no header")
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise PngError("not 8-bit RGBA without interlacing")
    try:
        raw = zlib.decompress(compressed)
    except zlib.error as e:
        raise PngError("pixel data: %s" % e)
    stride = width * 4
    if len(raw) != height * (stride + 1):
        raise PngError("%d bytes of pixels for %d x %d" % (len(raw), width, height))
    rows, previous = [], bytearray(stride)
    for y in range(height if rows_wanted is None else min(height, rows_wanted)):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - 4] if i >= 4 else 0
            up = previous[i]
            up_left = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                row[i] = (row[i] + _paeth(left, up, up_left)) & 0xFF
            elif kind != 0:
                raise PngError("row filter %d" % kind)
        rows.append(row)
        previous = row
    return width, height, rows
