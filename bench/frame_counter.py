"""The frames a program shows, counted by the preloaded swap counter (swap_counter.cpp),
and when asked, the time of each."""

import os
import struct


class FrameCounter:
    def __init__(self, module, path, times_path=None):
        if not os.path.isfile(module):
            raise SystemExit(f"no frame counter module {module}: build the target swap_counter")
        self.module = module
        self.path = path
        self.times_path = times_path
        for old in (path, times_path):
            if old and os.path.exists(old):
                os.remove(old)

    def env(self):
        """The environment that makes a program count its buffer swaps into this file, and
        record their times too when the counter was given a file for them."""
        env = {"LD_PRELOAD": self.module, "SWAP_COUNTER_FILE": self.path}
        if self.times_path:
            env["SWAP_INTERVALS_FILE"] = self.times_path
        return env

    def frames(self):
        try:
            with open(self.path, "rb") as file:
                data = file.read(8)
        except FileNotFoundError:
            return 0
        return struct.unpack("=Q", data)[0] if len(data) == 8 else 0

    def swap_times(self):
        """The recorded swaps' CLOCK_MONOTONIC times in seconds (time.monotonic's clock),
        oldest first, as many as the ring still holds. A slot claimed but not yet written
        (the newest, at worst) is out of order and left out."""
        try:
            with open(self.times_path, "rb") as file:
                data = file.read()
        except FileNotFoundError:
            return []
        if len(data) < 16:
            return []
        recorded, capacity = struct.unpack_from("=QQ", data)
        if len(data) < 16 + 8 * capacity:
            return []
        ring = struct.unpack_from(f"={capacity}Q", data, 16)
        first = max(0, recorded - capacity)
        times = []
        for index in range(first, recorded):
            nanoseconds = ring[index % capacity]
            if nanoseconds and (not times or nanoseconds > times[-1]):
                times.append(nanoseconds)
        return [nanoseconds / 1e9 for nanoseconds in times]
