"""The floor: bench_floor_frames (floor_frames.cpp), one blended, linearly filtered quad
over the whole window per frame with the program's kind of context and frame loop."""

import os

FLOOR = "floor"
# Seconds from its first frame until its pacing has settled: it starts at the target's
# pause (the program starts at 50 ms and needs the pacing run's settling time).
FLOOR_SETTLE = 5.0


def floor_program(build):
    return os.path.join(build, "bench", "bench_floor_frames")


def floor_argv(build, width, height, fps):
    """Runs until ended (no length of its own)."""
    return [floor_program(build), str(width), str(height), str(fps), "0"]
