"""Screenshots from the virtual X server's frame buffer.

Xvfb started with -fbdir keeps its screen in an XWD file; this reads it and writes the part of
the screen a window covers as a PNG, with nothing but the standard library.
"""

import struct
import zlib

_HEADER = struct.Struct(">25I")  # the XWD file header: 25 big-endian 32-bit fields


def _read_screen(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = _HEADER.unpack_from(data, 0)
    (header_size, _version, _format, _depth, width, height, _xoffset, byte_order,
     _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask,
     green_mask, blue_mask, _bits_per_rgb, _entries, ncolors) = fields[:20]
    if bits_per_pixel != 32:
        raise ValueError("expected a 32-bit frame buffer, found %d bits" % bits_per_pixel)
    offset = header_size + ncolors * 12  # the colour map entries follow the header
    return (data, offset, width, height, bytes_per_line, byte_order,
            (red_mask, green_mask, blue_mask))


def _shift(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift


def save_png(fbdir_file, png_path, box=None):
    """Writes the screen, or the (x, y, width, height) box of it, to png_path."""
    data, offset, width, height, stride, byte_order, masks = _read_screen(fbdir_file)
    x0, y0, w, h = box if box else (0, 0, width, height)
    x0, y0 = max(0, x0), max(0, y0)
    w, h = min(w, width - x0), min(h, height - y0)
    if w <= 0 or h <= 0:
        x0, y0, w, h = 0, 0, width, height
    pixel = struct.Struct("<I" if byte_order == 0 else ">I")
    shifts = [_shift(m) for m in masks]
    rows = bytearray()
    for y in range(y0, y0 + h):
        rows.append(0)  # no filter
        line = offset + y * stride
        for x in range(x0, x0 + w):
            value = pixel.unpack_from(data, line + 4 * x)[0]
            rows.extend(((value & m) >> s) & 0xFF for m, s in zip(masks, shifts))

    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 6))
    png += chunk(b"IEND", b"")
    with open(png_path, "wb") as f:
        f.write(png)
