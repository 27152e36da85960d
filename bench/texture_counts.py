"""What libtexture_counter.so, preloaded into the program, counts: the live texture names,
the names made and the names deleted so far."""

import os
import struct
import sys


def counter_module(build):
    """The counter library of a Release build; ends the benchmark when it is missing."""
    module = os.path.join(build, "bench", "libtexture_counter.so")
    if not os.path.isfile(module):
        sys.exit(f"build {build} lacks bench/libtexture_counter.so "
                 "(cmake --build BUILD --target norvi program_folder texture_counter)")
    return module


def read_counts(path):
    """Live texture names, names made and names deleted so far (zeros before the first)."""
    try:
        with open(path, "rb") as file:
            data = file.read(24)
    except FileNotFoundError:
        return 0, 0, 0
    return struct.unpack("=QQQ", data) if len(data) == 24 else (0, 0, 0)
