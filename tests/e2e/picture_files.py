"""Pictures as people keep them (JPEG, PNG, with an EXIF orientation), and the photos the
program derives from them: in the user's cache ($XDG_CACHE_HOME/norvi/photos), named by a
hash of the original's path, size and time and the texture form, a bottom-up 24-bit BMP
of the texture size marked "NRVI" in the file header's reserved bytes, its width field
complemented when the show reads scrambled photos. The earlier version wrote them beside
the original as "<name>.norvi.dat"."""

import hashlib
import os
import struct
import subprocess
from dataclasses import dataclass

DERIVED_SUFFIX = ".norvi.dat"
MARK = b"NRVI"
HEADERS = 54
# JPEG writes its blocks of 16 rows; a colour edge on a block edge stays sharp.
BLOCK = 16


def derived_name(original):
    return original + DERIVED_SUFFIX


def original_name(derived):
    return derived[:-len(DERIVED_SUFFIX)]


def cache_folder(cache_home):
    return os.path.join(cache_home, "norvi", "photos")


def cache_entry_name(original_path, width, height, scrambled):
    """The name of the original's photo in the cache, for the original as it is now; the
    path as the program spells it."""
    info = os.stat(original_path)
    identity = b"\0".join([os.fsencode(original_path), str(info.st_size).encode(),
                           str(info.st_mtime_ns).encode(),
                           f"{width}x{height}{'s' if scrambled else 'p'}".encode()])
    return hashlib.sha256(identity).hexdigest() + ".dat"


def _convert(argv, path):
    subprocess.run(["convert", *argv, path], check=True, capture_output=True, timeout=60)


def _fill(colour):
    return "xc:rgb({},{},{})".format(*colour)


def write_picture(path, colour, width, height):
    """A picture of one colour; its format follows the name's extension."""
    _convert(["-size", f"{width}x{height}", _fill(colour), "-quality", "95"], path)


def write_halves(path, top, bottom, width, height, orientation=None):
    """A JPEG whose upper half (as stored) is `top` and lower half `bottom`, with an EXIF
    orientation tag when given (6: to be turned a quarter clockwise to stand upright)."""
    if height % (2 * BLOCK):
        raise ValueError("the halves must meet on a block edge")
    half = f"{width}x{height // 2}"
    _convert(["-size", half, _fill(top), "-size", half, _fill(bottom), "-append",
              "-quality", "95"], path)
    if orientation is not None:
        with open(path, "rb") as file:
            data = file.read()
        with open(path, "wb") as file:
            file.write(with_orientation(data, orientation))


def with_orientation(jpeg, orientation):
    """The JPEG with an Exif segment holding only the orientation tag, right after SOI."""
    if jpeg[:2] != b"\xff\xd8":
        raise ValueError("not a JPEG")
    # Little-endian TIFF header, one IFD with one SHORT entry (0x0112), no next IFD.
    tiff = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", 1)
    tiff += struct.pack("<HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack("<I", 0)
    payload = b"Exif\0\0" + tiff
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", 2 + len(payload)) + payload + jpeg[2:]


@dataclass(frozen=True)
class DerivedPhoto:
    """A derived photo as read from its file."""
    width: int
    height: int
    scrambled: bool
    marked: bool
    complete: bool  # the file is exactly headers plus the pixel rows its header declares
    data: bytes

    @classmethod
    def read(cls, path):
        with open(path, "rb") as file:
            data = file.read()
        if len(data) < HEADERS or data[:2] != b"BM":
            return cls(0, 0, False, False, False, data)
        stored_width, height = struct.unpack_from("<ii", data, 18)
        scrambled = stored_width < 0
        width = ~stored_width if scrambled else stored_width
        bits, = struct.unpack_from("<H", data, 28)
        complete = (bits == 24 and width > 0 and height > 0 and
                    len(data) == HEADERS + stride(width) * height)
        return cls(width, height, scrambled, data[6:10] == MARK, complete, data)

    def pixel(self, x, y):
        """The (red, green, blue) at column x of row y counted from the top."""
        at = HEADERS + (self.height - 1 - y) * stride(self.width) + 3 * x
        blue, green, red = self.data[at:at + 3]
        return red, green, blue

    def colour_at(self, fx, fy):
        """The pixel at a fraction of the width and height."""
        return self.pixel(int(fx * (self.width - 1)), int(fy * (self.height - 1)))


def stride(width):
    return (width * 3 + 3) // 4 * 4


def close_to(seen, colour, tolerance=12):
    return max(abs(a - b) for a, b in zip(seen, colour)) <= tolerance


def snapshot(folder):
    """Every file of the folder: its size, modification time and a hash of its bytes."""
    found = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            continue
        info = os.stat(path)
        with open(path, "rb") as file:
            digest = hashlib.sha256(file.read()).hexdigest()
        found[name] = (info.st_size, info.st_mtime_ns, digest)
    return found
