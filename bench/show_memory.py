#!/usr/bin/python3
"""Does a show's memory go when the show ends? Norvi's resident memory in the tray before
its first show, during each show and a few seconds after each, over several shows in one
run of the program.

    bench/show_memory.py --build build-bench [--shows 10] [--show-seconds 14]
                         [--after-seconds 5] [--size 1024x768] [--json figures.json]

Runs the program folder of a Release build (targets norvi, program_folder and
texture_counter) on a private Xvfb desktop (Mesa llvmpipe, as bench/run_peer_bench.py),
with the shipped settings and 14 sample photos, except: FIRST=0, KEISUU=1000 and TIME1
(default 10), so that a show starts by itself TIME1 seconds after the last input,
TIME2=3600, the show window over the screen, and LOOPMS (default 2500) so that a batch
lasts 10 s and each show goes through a batch change. A show is seen to run, and to have
changed its batch, from the texture names the preloaded texture_counter counts; it is
stopped by moving the pointer (xdotool), as a person would. The figure of each phase is
taken from /proc/PID/status and /proc/PID/smaps (see memory_map.py).

Goal: after each show, VmRSS within 15 MB of VmRSS before the first show.
"""

import argparse
import json
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from bench_desktop import BenchDesktop, wait_until  # noqa: E402
from memory_map import KINDS, resident_by_kind, status_kib  # noqa: E402
from norvi_setup import NorviFolder  # noqa: E402
from texture_counts import counter_module, read_counts  # noqa: E402

GOAL_MIB = 15.0


def arguments():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build-bench"))
    parser.add_argument("--shows", type=int, default=10)
    parser.add_argument("--show-seconds", type=float, default=14.0,
                        help="seconds from a show's first texture to its stop")
    parser.add_argument("--after-seconds", type=float, default=5.0,
                        help="seconds in the tray after a show before its figure is taken")
    parser.add_argument("--idle-seconds", type=int, default=10,
                        help="TIME1 in seconds: must exceed --after-seconds")
    parser.add_argument("--loopms", type=int, default=2500)
    parser.add_argument("--size", default="1024x768")
    parser.add_argument("--env", action="append", default=[],
                        help="NAME=VALUE for the program's environment (e.g. "
                             "MALLOC_ARENA_MAX=2); may be given more than once")
    parser.add_argument("--set", action="append", default=[],
                        help="KEY=VALUE for Settei.ini besides the above (e.g. F3DIALOG=0)")
    parser.add_argument("--json", help="also write every figure to this file")
    parser.add_argument("--maps", help="a folder to copy /proc/PID/smaps into at each figure")
    args = parser.parse_args()
    if args.after_seconds >= args.idle_seconds - 1:
        parser.error("--after-seconds must be at least a second below --idle-seconds")
    return args




def running(desktop, process):
    if process.poll() is not None:
        raise AssertionError(f"norvi ended ({process.returncode}):\n"
                             f"{desktop.program_log(process)[-3000:]}")
    return True


def figures(pid, maps=None, phase=""):
    if maps:
        os.makedirs(maps, exist_ok=True)
        with open(f"/proc/{pid}/smaps") as source, \
                open(os.path.join(maps, phase.replace(" ", "-") + ".smaps"), "w") as copy:
            copy.write(source.read())
    status = status_kib(pid)
    kinds, private_dirty = resident_by_kind(pid)
    with open(f"/proc/{pid}/status") as text:
        threads = next(int(line.split()[1]) for line in text if line.startswith("Threads:"))
    return {"rss_mib": status["VmRSS"] / 1024, "anon_mib": status["RssAnon"] / 1024,
            "shmem_mib": status["RssShmem"] / 1024,
            "private_dirty_mib": private_dirty / 1024, "threads": threads,
            **{f"{kind}_mib": kinds[kind] / 1024 for kind in KINDS}}


def nudge(desktop, step):
    """Moves the pointer: input, as a person's hand on the mouse."""
    desktop.tool(["xdotool", "mousemove", str(40 + 20 * (step % 2)), str(40 + 10 * step)])


def print_table(samples):
    columns = ["rss_mib", "private_dirty_mib", *[f"{kind}_mib" for kind in KINDS], "threads"]
    header = ["phase", "VmRSS", "Priv.Dirty", "heap", "arenas", "anon", "shmem", "files",
              "threads"]
    print(" ".join(f"{h:>10}" for h in header))
    for phase, values in samples:
        cells = [f"{phase:>10}"] + [
            f"{values[c]:10.1f}" if c != "threads" else f"{values[c]:10d}" for c in columns]
        print(" ".join(cells))


def main():
    args = arguments()
    build = os.path.abspath(args.build)
    module = counter_module(build)
    width, height = (int(v) for v in args.size.split("x"))
    extra_env = dict(item.split("=", 1) for item in args.env)
    samples = []
    with BenchDesktop(width, height) as desktop:
        root = tempfile.mkdtemp(prefix="show-memory-", dir=desktop.root)
        env = desktop.user_folders(os.path.join(root, "user"))
        folder = NorviFolder(build, root)
        folder.set_settings(FIRST=0, KEISUU=1000, TIME1=args.idle_seconds, TIME2=3600,
                            LOOPMS=args.loopms, F1LEFT=0, F1TOP=0, F1W=width, F1H=height,
                            **dict(item.split("=", 1) for item in args.set))
        L = int(folder.setting("L"))
        counter = os.path.join(root, "textures")
        nudge(desktop, 0)  # TIME1 counts from here
        idle_from = time.monotonic()
        norvi = desktop.launch([folder.norvi], "norvi", cwd=env["HOME"],
                               env={**env, **extra_env, "LD_PRELOAD": module,
                                    "TEXTURE_COUNTER_FILE": counter})
        desktop.tray_icon(norvi, 60)
        time.sleep(max(0.0, idle_from + args.after_seconds - time.monotonic()))
        running(desktop, norvi)
        if read_counts(counter)[1] != 0:
            raise AssertionError("a show began before the figure before it was taken")
        samples.append(("before", figures(norvi.pid, args.maps, "before")))

        for show in range(1, args.shows + 1):
            made_before = read_counts(counter)[1]
            wait_until(lambda: running(desktop, norvi) and read_counts(counter)[0] > 0,
                       f"show {show} to start", 60)
            shown_from = time.monotonic()
            # Through at least one batch change: the next batch's L names are made.
            wait_until(lambda: running(desktop, norvi)
                       and read_counts(counter)[1] >= made_before + 2 * L,
                       f"a batch change in show {show}", 120)
            time.sleep(max(0.0, shown_from + args.show_seconds - time.monotonic()))
            running(desktop, norvi)
            samples.append((f"show {show}", figures(norvi.pid, args.maps, f"show {show}")))
            step = 0

            def stopped():
                nonlocal step
                step += 1
                nudge(desktop, step)
                return running(desktop, norvi) and read_counts(counter)[0] == 0
            wait_until(stopped, f"show {show} to stop", 30)
            stopped_at = time.monotonic()
            made_at_stop = read_counts(counter)[1]
            time.sleep(args.after_seconds)
            running(desktop, norvi)
            if read_counts(counter)[1] != made_at_stop:
                raise AssertionError(f"a show began within {args.after_seconds} s of show "
                                     f"{show}'s end: raise --idle-seconds")
            samples.append((f"after {show}", figures(norvi.pid, args.maps, f"after {show}")))
            print(f"show {show}: during {samples[-2][1]['rss_mib']:.1f} MiB, "
                  f"{time.monotonic() - stopped_at:.1f} s after "
                  f"{samples[-1][1]['rss_mib']:.1f} MiB", file=sys.stderr, flush=True)
        desktop.stop_programs()

    print(f"show memory: {args.shows} shows at {width}x{height}, LOOPMS={args.loopms}, "
          f"figures {args.after_seconds:g} s after each show"
          + (f", settings {' '.join(args.set)}" if args.set else "")
          + (f", environment {' '.join(args.env)}" if args.env else ""))
    print("MiB, resident (heap: main arena; arenas: other threads' malloc arenas; anon: "
          "other anonymous mappings; shmem: shared images; files: program and libraries)")
    print_table(samples)
    before = samples[0][1]["rss_mib"]
    during = [v["rss_mib"] for p, v in samples if p.startswith("show")]
    after = [v["rss_mib"] for p, v in samples if p.startswith("after")]
    worst = max(after) - before
    print()
    print(f"before {before:.1f} MiB; during: median {statistics.median(during):.1f}, "
          f"max {max(during):.1f}; after: median {statistics.median(after):.1f}, "
          f"max {max(after):.1f}, last {after[-1]:.1f}")
    print(f"after - before, worst: {worst:+.1f} MiB (goal <= {GOAL_MIB:g} MB): "
          f"{'met' if worst * 1.048576 <= GOAL_MIB else 'NOT met'}")
    if args.json:
        with open(args.json, "w") as out:
            json.dump({"settings": vars(args), "samples": samples}, out, indent=1)


if __name__ == "__main__":
    main()
