"""Photos of one solid colour each, and which of them a screenshot shows.

The colours are chosen so that no blend of two of them, nor any of them faded towards
black, comes near a third (the nearest such blend stays more than 50 levels away): where
strips overlap or fade, the picture mixes colours, and a mixture must never pass for
another photo. A photo counts as shown when a fair patch of the screen has its colour.
"""

import collections
import os
import struct

from program_folder import SHIPPED_SETTINGS

PALETTE = [
    (0, 85, 170), (0, 170, 0), (0, 255, 85), (0, 255, 255), (85, 0, 170), (85, 85, 255),
    (85, 255, 0), (170, 85, 0), (170, 255, 255), (255, 0, 255), (255, 170, 255),
    (255, 255, 0), (255, 255, 170),
]
# At full brightness a photo's texels reach the screen unchanged (nearest filtering, no
# blend where a strip is opaque); the tolerance only absorbs rounding.
TOLERANCE = 12


def write_bmp(path, colour, width, height):
    """A 24-bit BMP of one colour."""
    row = bytes((colour[2], colour[1], colour[0])) * width
    row += b"\0" * (-len(row) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835,
                       0, 0)
    with open(path, "wb") as file:
        file.write(header + info + pixels)


def shipped_photo_size():
    """BMPWIDTH and BMPHEIGHT of the shipped settings: a photo of that size fills its
    texture, so its colour shows wherever the strip is opaque."""
    with open(SHIPPED_SETTINGS, "rb") as file:
        lines = file.read().decode("cp932").splitlines()
    values = dict(line.partition("=")[::2] for line in lines if "=" in line)
    return int(values["BMPWIDTH"]), int(values["BMPHEIGHT"])


def write_photos(folder, count, width=None, height=None):
    """Writes `count` photos named colour00.bmp ... into `folder`, of the shipped texture
    size unless given; returns the colour of each file name (without extension)."""
    if width is None or height is None:
        width, height = shipped_photo_size()
    if count > len(PALETTE):
        raise ValueError(f"only {len(PALETTE)} colours")
    colours = {}
    for i in range(count):
        name = f"colour{i:02d}"
        write_bmp(os.path.join(folder, name + ".bmp"), PALETTE[i], width, height)
        colours[name] = PALETTE[i]
    return colours


def colour_areas(pixels, colours):
    """How many pixels show each of `colours` (a name -> colour mapping)."""
    counts = collections.Counter(pixels[i:i + 3] for i in range(0, len(pixels) - 2, 3))
    areas = dict.fromkeys(colours, 0)
    for value, count in counts.items():
        for name, colour in colours.items():
            if max(abs(value[k] - colour[k]) for k in range(3)) <= TOLERANCE:
                areas[name] += count
                break
    return areas
