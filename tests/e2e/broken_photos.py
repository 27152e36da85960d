"""Photo files for the fault tests, byte by byte: a small good BMP and the broken forms a
photo folder can hold. Photo files are stored scrambled (ANG=1): `scrambled` turns a plain
BMP into that form and back."""

import struct

WIDTH_FIELD = slice(18, 22)


def scrambled(data):
    """The photo with its four width bytes complemented (a file of fewer than 22 bytes
    cannot be scrambled and stays as it is)."""
    if len(data) < WIDTH_FIELD.stop:
        return data
    flipped = bytes(~b & 0xFF for b in data[WIDTH_FIELD])
    return data[:WIDTH_FIELD.start] + flipped + data[WIDTH_FIELD.stop:]


def _headers(width, height, bits, compression, palette=(), colours_used=None):
    offset = 14 + 40 + 4 * len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 2835,
                       2835, len(palette) if colours_used is None else colours_used, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return bytearray(b"BM" + struct.pack("<IHHI", 0, 0, 0, offset) + info + table)


def _finish(data):
    struct.pack_into("<I", data, 2, len(data))
    return bytes(data)


def bmp24(width, height, colour=(200, 40, 30)):
    data = _headers(width, height, 24, 0)
    row = bytes(reversed(colour)) * width
    row += b"\0" * (-len(row) % 4)
    data += row * height
    return _finish(data)


def bmp8(width, height, palette, index, colours_used=None):
    data = _headers(width, height, 8, 0, palette, colours_used)
    row = bytes([index]) * width
    row += b"\0" * (-len(row) % 4)
    data += row * height
    return _finish(data)


def rle8(width, height, palette, stream):
    data = _headers(width, height, 8, 1, palette)
    data += stream
    return _finish(data)


PALETTE = [(0, 0, 0), (200, 40, 30)]
GOOD = bmp24(64, 64)


def _with_field(data, at, value):
    data = bytearray(data)
    struct.pack_into("<i", data, at, value)
    return bytes(data)


# Plain forms of broken photos, by name.
BROKEN = {
    "empty": b"",
    # Shorter than the width field: not even the restored copy can be made.
    "stub": GOOD[:10],
    "truncated": GOOD[:len(GOOD) // 2],
    "wrong_magic": b"XY" + GOOD[2:],
    "huge": _with_field(_with_field(GOOD, 18, 100000), 22, 100000),
    # Pixels of colour 200 in a table of two colours that claims a thousand.
    "bad_palette": bmp8(64, 64, PALETTE, 200, colours_used=1000),
    # A run longer than the row, a delta far beyond the picture, and no end of bitmap.
    "rle_overrun": rle8(64, 64, PALETTE,
                        b"\xff\x01" * 3 + b"\x00\x02\xff\xff" + b"\xff\x01" * 40),
}
