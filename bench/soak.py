#!/usr/bin/python3
"""A long show with fast batch changes: does Norvi's memory or its number of live
textures grow?

    bench/soak.py --build build-bench --minutes 60 [--loopms 200] [--every 30]

Runs the program folder of a Release build (target norvi, program_folder and
texture_counter) on a private Xvfb desktop. The show starts by itself after one second
(KEISUU=1000, TIME1=1) and runs for the whole soak (TIME2 beyond it); with N=2 and a small
LOOPMS a new batch of L photos is built every few seconds. Every `--every` seconds it
prints the resident memory (VmRSS), the live texture names and the names made so far,
counted by texture_counter preloaded into the program, then a summary.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from desktop import Desktop, wait_until  # noqa: E402
from program_folder import ProgramFolder  # noqa: E402
from texture_counts import counter_module, read_counts  # noqa: E402


def arguments():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build-bench"))
    parser.add_argument("--minutes", type=float, default=60.0)
    parser.add_argument("--loopms", type=int, default=200)
    parser.add_argument("--every", type=float, default=30.0)
    parser.add_argument("--size", default="640x480")
    return parser.parse_args()


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError(f"no VmRSS for {pid}")




def main():
    args = arguments()
    build = os.path.abspath(args.build)
    module = counter_module(build)
    width, height = (int(v) for v in args.size.split("x"))
    with Desktop(width, height) as desktop:
        root = tempfile.mkdtemp(prefix="soak-", dir=desktop.root)
        env = desktop.user_folders(root)
        folder = ProgramFolder(os.path.join(build, "norvi"), root)
        folder.set_settings(FIRST=0, KEISUU=1000, TIME1=1, TIME2=int(args.minutes * 60) + 600,
                            LOOPMS=args.loopms, N=2, L=6, F1LEFT=0, F1TOP=0, F1W=width,
                            F1H=height, F3DIALOG=0, ANIMATION=0)
        counter = os.path.join(root, "textures")
        norvi = desktop.start(folder.norvi, cwd=env["HOME"],
                              env={**env, "LD_PRELOAD": module, "TEXTURE_COUNTER_FILE": counter})
        wait_until(lambda: os.path.exists(counter) and read_counts(counter)[1] > 0,
                   "the first batch of textures", 60)
        started = time.monotonic()
        samples = []
        print(f"{'minute':>7} {'VmRSS MiB':>10} {'live textures':>14} {'made':>8}", flush=True)
        while True:
            elapsed = time.monotonic() - started
            if norvi.poll() is not None:
                sys.exit(f"norvi ended ({norvi.returncode}):\n{desktop.program_log(norvi)}")
            live, made, deleted = read_counts(counter)
            rss = resident_kib(norvi.pid)
            samples.append((elapsed, rss, live, made))
            print(f"{elapsed / 60:7.1f} {rss / 1024:10.1f} {live:14d} {made:8d}", flush=True)
            if elapsed >= args.minutes * 60:
                break
            time.sleep(min(args.every, max(0.0, args.minutes * 60 - elapsed)))

        # The first minutes fill caches (Mesa, Qt, the allocator); growth counts after them.
        settled = [s for s in samples if s[0] >= min(300, args.minutes * 60 / 4)]
        first, last = settled[0], settled[-1]
        hours = max((last[0] - first[0]) / 3600, 1e-9)
        rss_values = [s[1] / 1024 for s in settled]
        print()
        print(f"soak: {args.minutes:g} min at {width}x{height}, LOOPMS={args.loopms}, N=2, L=6")
        print(f"batches built: {samples[-1][3] // 6} ({samples[-1][3]} texture names made)")
        print(f"live textures: min {min(s[2] for s in samples)}, max {max(s[2] for s in samples)}")
        print(f"VmRSS after settling: first {rss_values[0]:.1f} MiB, last {rss_values[-1]:.1f} MiB,"
              f" max {max(rss_values):.1f} MiB, median {statistics.median(rss_values):.1f} MiB,"
              f" growth {(rss_values[-1] - rss_values[0]) / hours:+.1f} MiB/h")


if __name__ == "__main__":
    main()
