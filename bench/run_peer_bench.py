#!/usr/bin/python3
"""Norvi on a desktop, measured from outside: CPU time per shown frame beside a peer
program (xscreensaver's glslideshow) showing the same photos and beside the floor (one
blended quad per frame), the frame rate the pacing achieves, the intervals between frames
across batch changes, the cost of waiting in the tray, and the time from start to tray
icon.

    bench/run_peer_bench.py [--build build-bench] [--rounds 3]
                            [--only frames,pacing,intervals,idle,start]

Each measurement runs on its own private desktop (Xvfb, openbox, trayer; Mesa llvmpipe)
and prints the medians of its rounds with the goals beside them. See bench/README.md.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(BENCH_DIR)
sys.path.insert(0, BENCH_DIR)

from intervals import GAP_FACTOR  # noqa: E402
from peer import check_installed  # noqa: E402

TASKS = ("frames", "pacing", "intervals", "idle", "start")


def parse_size(text):
    width, _, height = text.partition("x")
    return [int(width), int(height)]


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build-bench"),
                        help="a Release build with the targets norvi, program_folder, "
                             "swap_counter and bench_floor_frames")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", default=",".join(TASKS),
                        help=f"comma-separated, of {', '.join(TASKS)}")
    parser.add_argument("--sizes", default="1024x768,1920x1080",
                        help="window and screen sizes of the comparison")
    parser.add_argument("--fps", type=int, default=50, help="Norvi's FPS in the comparison")
    parser.add_argument("--panel", type=int, choices=(0, 1), default=1,
                        help="Norvi's info panel (F3DIALOG) in the comparison; shipped: 1")
    parser.add_argument("--settle", type=float, default=10.0,
                        help="seconds from the first frame to the measuring window")
    parser.add_argument("--window", type=float, default=20.0,
                        help="seconds of the measuring window")
    parser.add_argument("--pacing-settle", type=float, default=20.0,
                        help="seconds from Norvi's first frame to the window of the pacing "
                             "and intervals runs (its pacing starts at a 50 ms pause)")
    parser.add_argument("--targets", default="20,30,60", help="FPS targets of the pacing run")
    parser.add_argument("--interval-targets", default="30,60",
                        help="Norvi's FPS settings of the intervals run")
    parser.add_argument("--interval-window", type=float, default=45.0,
                        help="seconds of swap times taken in the intervals run; a batch "
                             "lasts about 16 s there")
    parser.add_argument("--interval-loopms", type=int, default=4000,
                        help="LOOPMS in the intervals run: with the shipped L=6, N=2 a "
                             "batch lasts four periods")
    parser.add_argument("--floor-window", type=float, default=15.0,
                        help="seconds of the floor's intervals at each FPS; 0: none")
    parser.add_argument("--idle-window", type=float, default=60.0)
    parser.add_argument("--photos", type=int, default=1000, help="photos of the start run")
    parser.add_argument("--starts", type=int, default=3,
                        help="starts with converted photos after each converting start")
    parser.add_argument("--lp-threads", type=int, default=2,
                        help="llvmpipe's rasterising threads (LP_NUM_THREADS) for every "
                             "measured program; 0: one per core, llvmpipe's default")
    parser.add_argument("--json", help="also write every round's figures to this file")
    args = parser.parse_args()
    args.only = [task.strip() for task in args.only.split(",") if task.strip()]
    unknown = set(args.only) - set(TASKS)
    if unknown:
        parser.error(f"unknown measurements: {', '.join(sorted(unknown))}")
    return args


def check_build(build, tasks):
    needed = [("norvi/norvi", "norvi"), ("norvi/Settei.ini", "program_folder"),
              ("dist/samples/make_sample_photos", "program_folder"),
              ("bench/libswap_counter.so", "swap_counter")]
    if {"frames", "intervals"} & set(tasks):
        needed.append(("bench/bench_floor_frames", "bench_floor_frames"))
    for path, target in needed:
        if not os.path.exists(os.path.join(build, path)):
            raise SystemExit(f"no {os.path.join(build, path)}: build the target {target} "
                             f"(see bench/README.md)")


def run_session(task, parameters):
    """Runs one measurement on a desktop of its own and returns its figures."""
    result = subprocess.run(
        ["/usr/bin/python3", "-B", os.path.join(BENCH_DIR, "desktop_session.py"), task,
         json.dumps(parameters)], stdout=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise SystemExit(f"the {task} measurement failed ({result.returncode})")
    return json.loads(result.stdout.strip().splitlines()[-1])


def median(rounds, key):
    return statistics.median(figures[key] for figures in rounds)


def spread(rounds, key, scale=1.0, digits=1):
    values = [figures[key] * scale for figures in rounds]
    return f"{min(values):.{digits}f}–{max(values):.{digits}f}"


def table(header, rows):
    widths = [max(len(str(cell)) for cell in column) for column in zip(header, *rows)]

    def line(cells):
        return "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))
    print()


def machine():
    with open("/proc/loadavg") as load:
        return f"{os.cpu_count()} cores, load average {' '.join(load.read().split()[:3])}"


def ratio_row(size, name, numerator, denominator, goal):
    """One program's CPU per frame over another's, without and with the X server's."""
    own = median(numerator, "cpu_ms_per_frame") / median(denominator, "cpu_ms_per_frame")
    with_x = ((median(numerator, "cpu_ms_per_frame") + median(numerator, "xvfb_ms_per_frame")) /
              (median(denominator, "cpu_ms_per_frame") +
               median(denominator, "xvfb_ms_per_frame")))
    verdict = "met" if own <= goal else "MISSED"
    return [size, name, "", f"{own:.2f}", "", f"{with_x:.2f} (with Xvfb)",
            f"goal ≤ {goal} ({verdict})"]


def report_frames(results, args):
    print(f"CPU time per shown frame (Norvi FPS={args.fps}, info panel "
          f"{'on' if args.panel else 'off'}; glslideshow at its default -delay 20000; "
          f"the floor at FPS={args.fps}; median of {args.rounds} rounds, "
          f"{args.window:.0f} s each after {args.settle:.0f} s):\n")
    rows = []
    for size, result in results.items():
        norvi, peer, floor = result["norvi"], result["glslideshow"], result["floor"]
        for name, rounds in (("Norvi", norvi), ("glslideshow", peer), ("floor", floor)):
            rows.append([size, name, f"{median(rounds, 'fps'):.1f}",
                         f"{median(rounds, 'cpu_ms_per_frame'):.2f}",
                         spread(rounds, "cpu_ms_per_frame", digits=2),
                         f"{median(rounds, 'xvfb_ms_per_frame'):.2f}",
                         f"{100 * median(rounds, 'machine_busy'):.0f} %"])
        rows.append(ratio_row(size, "Norvi ÷ glslideshow", norvi, peer, 0.45))
        rows.append(ratio_row(size, "Norvi ÷ floor", norvi, floor, 1.25))
    table(["Screen", "Program", "Frames/s", "CPU ms/frame", "Range", "Xvfb ms/frame",
           "Machine busy"], rows)


def report_pacing(results, args):
    print(f"Achieved frame rate (median of {args.rounds} rounds, {args.window:.0f} s counted "
          f"after {args.pacing_settle:.0f} s; goal within ±5 %):\n")
    rows = []
    for target, rounds in results.items():
        achieved = median(rounds, "fps")
        deviation = 100 * (achieved / int(target) - 1)
        rows.append([target, f"{achieved:.1f}", spread(rounds, "fps"), f"{deviation:+.1f} %",
                     "yes" if abs(deviation) <= 5 else "NO",
                     f"{median(rounds, 'cpu_ms_per_frame'):.2f}",
                     f"{100 * median(rounds, 'machine_busy'):.0f} %"])
    table(["FPS", "Achieved", "Range", "Deviation", "Within ±5 %", "CPU ms/frame",
           "Machine busy"], rows)


def expected_changes(args):
    """Batch changes in Norvi's window, from the batch's length (its build not counted)."""
    return args.interval_window / (4 * args.interval_loopms / 1000)


def report_intervals(results, args):
    print(f"Intervals between frames (Norvi with LOOPMS={args.interval_loopms}, L=6, N=2: "
          f"a batch of four periods, {expected_changes(args):.1f} changes expected in "
          f"{args.interval_window:.0f} s of swaps after {args.pacing_settle:.0f} s; the floor "
          f"{args.floor_window:.0f} s; median of {args.rounds} rounds; outside batch changes, "
          f"the change's neighbours left out; a batch change is an interval over "
          f"{GAP_FACTOR}× the target, a shorter one stays in the distribution):\n")
    rows = []
    for size, by_fps in results.items():
        for fps, by_program in by_fps.items():
            target = 1000 / int(fps)
            for program, rounds in by_program.items():
                p99 = median(rounds, "p99_ms")
                gaps = [gap for figures in rounds for gap in figures["gaps_ms"]]
                if program == "norvi":
                    gap_text = (f"{len(gaps)}: median {statistics.median(gaps):.0f}, max "
                                f"{max(gaps):.0f} ms" if gaps else
                                f"none over {GAP_FACTOR * target:.0f} ms")
                    longest = max(gaps) if gaps else GAP_FACTOR * target
                    gap_goal = "met" if longest <= 150 else "MISSED"
                else:
                    gap_text, gap_goal = f"{len(gaps)}", ""
                rows.append([size, fps, program, f"{target:.1f}",
                             f"{median(rounds, 'median_ms'):.1f}",
                             f"{median(rounds, 'p90_ms'):.1f}", f"{p99:.1f}",
                             f"{median(rounds, 'max_ms'):.1f}",
                             "met" if p99 <= 1.5 * target else "MISSED",
                             gap_text, gap_goal,
                             f"{median(rounds, 'cpu_ms_per_frame'):.2f}",
                             f"{100 * median(rounds, 'machine_busy'):.0f} %"])
    table(["Screen", "FPS", "Program", "Target ms", "Median", "p90", "p99", "Max",
           "p99 ≤ 1.5× target", "Batch changes (gap)", "Gap ≤ 150 ms", "CPU ms/frame",
           "Machine busy"], rows)


def report_idle(results, args):
    print(f"Waiting in the tray ({args.idle_window:.0f} s, median of {args.rounds} rounds; "
          f"shipped settings: ANIMATION=1, the icon changes every 500 ms):\n")
    rows = []
    for variant, rounds in results.items():
        cpu, rss = median(rounds, "cpu_percent"), median(rounds, "rss_mib")
        rows.append([variant, f"{cpu:.3f} %", spread(rounds, "cpu_percent", digits=3),
                     f"{rss:.1f} MiB", spread(rounds, "rss_mib"),
                     f"{median(rounds, 'peak_rss_mib'):.1f} MiB",
                     f"{median(rounds, 'processes'):.0f}",
                     f"{100 * median(rounds, 'machine_busy'):.0f} %",
                     f"{'met' if cpu <= 0.2 else 'MISSED'} / "
                     f"{'met' if rss * 1.048576 <= 60 else 'MISSED'}"])
    table(["Settings", "CPU of one core", "Range", "VmRSS", "Range", "VmHWM", "Processes",
           "Machine busy", "Goals ≤ 0.2 % / ≤ 60 MB"], rows)


def report_start(results, args):
    print(f"Start to tray icon, {args.photos} photos of 64 × 64 ({args.rounds} converting "
          f"starts, {args.rounds * args.starts} starts with converted photos):\n")
    rows = []
    for kind, rounds in results.items():
        embedded = 1000 * median(rounds, "embedded_s")
        rows.append([kind, f"{embedded:.0f} ms", spread(rounds, "embedded_s", 1000, 0),
                     f"{1000 * median(rounds, 'viewable_s'):.0f} ms",
                     f"{1000 * median(rounds, 'cpu_s'):.0f} ms",
                     (f"≤ 300 ms ({'met' if embedded <= 300 else 'MISSED'})"
                      if kind == "converted" else "")])
    table(["Photos", "Icon embedded", "Range", "Icon viewable", "CPU until viewable",
           "Goal"], rows)


def main():
    args = arguments()
    check_build(args.build, args.only)
    if "frames" in args.only:
        check_installed()
    common = {"build": os.path.abspath(args.build), "rounds": args.rounds}
    if args.lp_threads > 0:
        # The desktop sessions pass it on to the programs they measure.
        os.environ["LP_NUM_THREADS"] = str(args.lp_threads)
    else:
        os.environ.pop("LP_NUM_THREADS", None)
    threads = args.lp_threads or "one per core"
    print(f"Machine at the start: {machine()}; llvmpipe threads: {threads}\n", flush=True)
    started = time.monotonic()
    raw = {}

    if "frames" in args.only:
        raw["frames"] = {}
        for size in args.sizes.split(","):
            print(f"frames at {size} ...", file=sys.stderr, flush=True)
            raw["frames"][size] = run_session("frames", {
                **common, "size": parse_size(size), "settle": args.settle,
                "window": args.window, "norvi_fps": args.fps, "panel": args.panel})
        report_frames(raw["frames"], args)
    if "pacing" in args.only:
        print("pacing ...", file=sys.stderr, flush=True)
        raw["pacing"] = run_session("pacing", {
            **common, "size": [1024, 768], "settle": args.pacing_settle,
            "window": args.window, "targets": [int(t) for t in args.targets.split(",")]})
        report_pacing(raw["pacing"], args)
    if "intervals" in args.only:
        raw["intervals"] = {}
        for size in args.sizes.split(","):
            print(f"intervals at {size} ...", file=sys.stderr, flush=True)
            raw["intervals"][size] = run_session("intervals", {
                **common, "size": parse_size(size), "settle": args.pacing_settle,
                "window": args.interval_window, "floor_window": args.floor_window,
                "targets": [int(t) for t in args.interval_targets.split(",")],
                "batch": {"LOOPMS": args.interval_loopms, "L": 6, "N": 2},
                "panel": args.panel})
        report_intervals(raw["intervals"], args)
    if "idle" in args.only:
        print("idle ...", file=sys.stderr, flush=True)
        raw["idle"] = run_session("idle", {**common, "settle": 5.0,
                                           "window": args.idle_window})
        report_idle(raw["idle"], args)
    if "start" in args.only:
        print("start ...", file=sys.stderr, flush=True)
        raw["start"] = run_session("start", {**common, "photos": args.photos, "side": 64,
                                             "converted_starts": args.starts})
        report_start(raw["start"], args)

    print(f"Machine at the end: {machine()}; {(time.monotonic() - started) / 60:.1f} min")
    if args.json:
        with open(args.json, "w") as out:
            json.dump(raw, out, indent=1)


if __name__ == "__main__":
    main()
