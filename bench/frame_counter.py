"""The frames a program shows, counted by the preloaded swap counter (swap_counter.cpp)."""

import os
import struct


class FrameCounter:
    def __init__(self, module, path):
        if not os.path.isfile(module):
            raise SystemExit(f"no frame counter module {module}: build the target swap_counter")
        self.module = module
        self.path = path
        if os.path.exists(path):
            os.remove(path)

    def env(self):
        """The environment that makes a program count its buffer swaps into this file."""
        return {"LD_PRELOAD": self.module, "SWAP_COUNTER_FILE": self.path}

    def frames(self):
        try:
            with open(self.path, "rb") as file:
                data = file.read(8)
        except FileNotFoundError:
            return 0
        return struct.unpack("=Q", data)[0] if len(data) == 8 else 0
