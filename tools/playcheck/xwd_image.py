"""Reads one pixel of an X window dump (the file `xwd` writes).

The header is 25 big-endian 32-bit fields, then the window's name, then
the colour map (12 bytes a colour), then the pixel rows. Only true-colour
Z-pixmap dumps are read; anything else, or a size that does not add up,
is refused with a message.
"""
import struct

_FIELDS = (
    "header_size file_version pixmap_format pixmap_depth pixmap_width pixmap_height"
    " xoffset byte_order bitmap_unit bitmap_bit_order bitmap_pad bits_per_pixel"
    " bytes_per_line visual_class red_mask green_mask blue_mask bits_per_rgb"
    " colormap_entries ncolors window_width window_height window_x window_y"
    " window_bdrwidth"
).split()
_HEADER_BYTES = 4 * len(_FIELDS)
_Z_PIXMAP = 2
_TRUE_COLOR, _DIRECT_COLOR = 4, 5
_COLOUR_BYTES = 12


class XwdError(Exception):
    pass


def _channel(pixel, mask):
    if mask == 0:
        raise XwdError("a colour mask is empty")
    shift = (mask & -mask).bit_length() - 1
    top = mask >> shift
    return ((pixel & mask) >> shift) * 255 // top


def read_pixel(data, x, y):
    """The (red, green, blue) of pixel (x, y) of the dump in `data`."""
    if len(data) < _HEADER_BYTES:
        raise XwdError("shorter than an xwd header")
    h = dict(zip(_FIELDS, struct.unpack(">25I", data[:_HEADER_BYTES])))
    if h["file_version"] != 7:
        raise XwdError("xwd file version %d, not 7" % h["file_version"])
    if h["pixmap_format"] != _Z_PIXMAP:
        raise XwdError("not a Z-pixmap dump (format %d)" % h["pixmap_format"])
    if h["visual_class"] not in (_TRUE_COLOR, _DIRECT_COLOR):
        raise XwdError("visual class %d is not true colour" % h["visual_class"])
    bits = h["bits_per_pixel"]
    if bits not in (16, 24, 32):
        raise XwdError("%d bits per pixel" % bits)
    width, height, stride = h["pixmap_width"], h["pixmap_height"], h["bytes_per_line"]
    if stride < width * bits // 8:
        raise XwdError("rows of %d bytes cannot hold %d pixels" % (stride, width))
    if h["header_size"] < _HEADER_BYTES:
        raise XwdError("header size %d" % h["header_size"])
    pixels_at = h["header_size"] + h["ncolors"] * _COLOUR_BYTES
    if pixels_at + stride * height > len(data):
        raise XwdError("the pixel rows run past the end of the file")
    if not (0 <= x < width and 0 <= y < height):
        raise XwdError("pixel (%d, %d) is outside the %d x %d dump" % (x, y, width, height))
    at = pixels_at + y * stride + x * bits // 8
    order = "little" if h["byte_order"] == 0 else "big"
    pixel = int.from_bytes(data[at:at + bits // 8], order)
    return tuple(_channel(pixel, h[m]) for m in ("red_mask", "green_mask", "blue_mask"))
