#!/usr/bin/python3
"""Norvi importing a folder of phone photos, measured from outside on a private desktop:
start to tray icon with the photos waiting to be imported, the background import's pace,
the program's memory while it imports against its memory at rest, its CPU once the import
is done and the folder is only watched, and start to tray icon once everything is imported.

    bench/run_import_bench.py [--build build-rel] [--photos 1000] [--starts 3] [--format png]

The photos are names for one photo (hard links: the page cache holds the bytes, as it does
right after a copy into the folder): a 12 MP JPEG with a camera's grain, or a 4K PNG, which
is decoded whole. See bench/README.md.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(BENCH_DIR)
sys.path.insert(0, BENCH_DIR)

from bench_desktop import BenchDesktop, ProgramFolder, wait_until  # noqa: E402
from measures import start_time  # noqa: E402
from proc_stats import Sample, memory_kib, thread_cpu_seconds  # noqa: E402
from tray_watch import TrayWatch  # noqa: E402

# In the tray for ten hours: no show pauses the import.
SETTINGS = {"FIRST": 0, "KEISUU": 60000, "TIME1": 600}
SIZES = {"jpg": (4000, 3000), "png": (3840, 2160)}
GOAL_START_MS = 300
GOAL_EXTRA_MIB = 100 / 1.048576  # 100 MB
GOAL_IDLE_PERCENT = 0.2


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build-rel"),
                        help="a Release build with the targets norvi and program_folder")
    parser.add_argument("--photos", type=int, default=1000)
    parser.add_argument("--starts", type=int, default=3,
                        help="starts with every photo imported")
    parser.add_argument("--idle-window", type=float, default=60.0)
    parser.add_argument("--import-timeout", type=float, default=3600.0)
    parser.add_argument("--format", choices=sorted(SIZES), default="jpg")
    return parser.parse_args()


def say(text):
    print(text, file=sys.stderr, flush=True)


def camera_photo(build, folder, kind):
    """One photo-like picture made from a generated sample photo, with a sensor's grain so
    that it compresses as photos do (JPEG at quality 92)."""
    generator = os.path.join(build, "dist", "samples", "make_sample_photos")
    source = os.path.join(folder, "source")
    os.makedirs(source)
    subprocess.run([generator, source, "1", *map(str, SIZES[kind])], check=True,
                   stdout=subprocess.DEVNULL)
    bmp = os.path.join(source, sorted(os.listdir(source))[0])
    photo = os.path.join(folder, f"camera.{kind}")
    subprocess.run(["convert", bmp, "-attenuate", "0.3", "+noise", "Gaussian", "-quality",
                    "92", photo], check=True)
    return photo


def fill_folder(photo_folder, photo, count):
    for name in os.listdir(photo_folder):
        os.remove(os.path.join(photo_folder, name))
    extension = os.path.splitext(photo)[1]
    for i in range(count):
        os.link(photo, os.path.join(photo_folder, f"IMG_{i:04d}{extension}"))
    # Old enough that none of them waits to settle.
    old = time.time() - 60
    os.utime(photo, (old, old))


def derived_count(cache_home):
    """The photos imported so far: they are kept in the user's cache."""
    photos = os.path.join(cache_home, "norvi", "photos")
    return len(os.listdir(photos)) if os.path.isdir(photos) else 0


class Runner:
    def __init__(self, desktop, build, root):
        self.desktop = desktop
        self.folder = ProgramFolder(os.path.join(build, "norvi"), root)
        self.user_env = desktop.user_folders(os.path.join(root, "user"))
        self.folder.set_settings(**SETTINGS)

    def launch(self, watch):
        """Starts the program; returns it with the seconds to its tray icon (embedded,
        viewable) and its CPU by then. The caller ends it."""
        started = time.monotonic()
        process = self.desktop.launch_direct([self.folder.norvi], env=self.user_env,
                                             cwd=self.user_env["HOME"])
        embedded, viewable = watch.time_icon(process.pid, started,
                                             lambda: process.poll() is None)
        return process, {"embedded_s": embedded, "viewable_s": viewable,
                         "cpu_s": thread_cpu_seconds(process.pid), "started": started}

    def import_all(self, watch, count, timeout, idle_window):
        """One start with every photo waiting: its start, the import to the end, then the
        program at rest with the folder watched."""
        process, start = self.launch(watch)
        try:
            peak_rss = 0
            first = Sample.take((process.pid,), thread_cpu_seconds)

            def done():
                nonlocal peak_rss
                if process.poll() is not None:
                    raise AssertionError(f"norvi ended ({process.returncode})")
                peak_rss = max(peak_rss, memory_kib(process.pid)[0])
                return derived_count(self.user_env["XDG_CACHE_HOME"]) >= count
            wait_until(done, f"{count} photos imported", timeout)
            last = Sample.take((process.pid,), thread_cpu_seconds)
            finished = time.monotonic()
            rss_after, hwm = memory_kib(process.pid)
            # The worker's last look at the folder after the last write.
            time.sleep(5)
            resting = Sample.take((process.pid,), thread_cpu_seconds)
            time.sleep(idle_window)
            rested = Sample.take((process.pid,), thread_cpu_seconds)
            rss_rest, _ = memory_kib(process.pid)
        finally:
            self.desktop.end(process)
        seconds = finished - start["started"]
        return {
            "start": start,
            "import_s": seconds,
            "photos_per_s": count / seconds,
            "cpu_ms_per_photo": 1000 * last.cpu_since(first, process.pid) / count,
            "machine_busy": last.machine_busy_since(first),
            "peak_rss_mib": peak_rss / 1024,
            "hwm_mib": hwm / 1024,
            "rss_after_mib": rss_after / 1024,
            "rss_rest_after_import_mib": rss_rest / 1024,
            "idle_percent_after_import": 100 * rested.cpu_since(resting, process.pid) /
            (rested.wall - resting.wall),
        }

    def rest_with_all_imported(self, watch, idle_window):
        """A start that finds everything imported: memory and CPU at rest."""
        process, start = self.launch(watch)
        try:
            time.sleep(5)
            first = Sample.take((process.pid,), thread_cpu_seconds)
            time.sleep(idle_window)
            last = Sample.take((process.pid,), thread_cpu_seconds)
            rss, hwm = memory_kib(process.pid)
        finally:
            self.desktop.end(process)
        return {"start": start, "rss_mib": rss / 1024, "hwm_mib": hwm / 1024,
                "idle_percent": 100 * last.cpu_since(first, process.pid) /
                (last.wall - first.wall)}


def main():
    args = arguments()
    build = os.path.abspath(args.build)
    if not os.path.exists(os.path.join(build, "norvi", "norvi")):
        raise SystemExit(f"no {build}/norvi/norvi: build the targets norvi and program_folder")
    with open("/proc/loadavg") as load:
        print(f"Machine at the start: {os.cpu_count()} cores, load average "
              f"{' '.join(load.read().split()[:3])}\n")
    with BenchDesktop() as desktop:
        root = tempfile.mkdtemp(prefix="import-bench-", dir=desktop.root)
        runner = Runner(desktop, build, root)
        photo = camera_photo(build, root, args.format)
        photo_folder = runner.folder.photo_folder
        fill_folder(photo_folder, photo, args.photos)
        with TrayWatch(desktop.env["DISPLAY"], desktop.tray_panel) as watch:
            say(f"importing {args.photos} photos ...")
            imported = runner.import_all(watch, args.photos, args.import_timeout,
                                         args.idle_window)
            say(f"  {imported}")
            time.sleep(0.5)  # trayer drops the old icon's socket
            stamps = {name: os.stat(os.path.join(photo_folder, name)).st_mtime_ns
                      for name in os.listdir(photo_folder)}
            rest = runner.rest_with_all_imported(watch, args.idle_window)
            say(f"  at rest: {rest}")
            starts = []
            for _ in range(args.starts):
                time.sleep(0.5)
                starts.append(start_time(desktop, watch, [runner.folder.norvi],
                                         runner.user_env, runner.user_env["HOME"]))
                say(f"  start: {starts[-1]}")
            redone = [name for name, stamp in stamps.items()
                      if os.stat(os.path.join(photo_folder, name)).st_mtime_ns != stamp]
        photo_mb = os.path.getsize(photo) / 1e6
        args.texture = (f"{runner.folder.setting('BMPWIDTH')} × "
                        f"{runner.folder.setting('BMPHEIGHT')}")
    report(args, photo_mb, imported, rest, starts, redone)


def report(args, photo_mb, imported, rest, starts, redone):
    start = imported["start"]
    pending_ms = 1000 * start["embedded_s"]
    imported_ms = [1000 * figures["embedded_s"] for figures in [rest["start"], *starts]]
    median_ms = statistics.median(imported_ms)
    extra = imported["hwm_mib"] - rest["rss_mib"]
    idle = imported["idle_percent_after_import"]
    rows = [
        ("Start to tray icon, photos waiting", f"{pending_ms:.0f} ms (viewable "
         f"{1000 * start['viewable_s']:.0f} ms, CPU {1000 * start['cpu_s']:.0f} ms)",
         f"≤ {GOAL_START_MS} ms", pending_ms <= GOAL_START_MS),
        ("Start to tray icon, all imported", f"{median_ms:.0f} ms (median of "
         f"{len(imported_ms)}, {min(imported_ms):.0f}–{max(imported_ms):.0f} ms)",
         f"≤ {GOAL_START_MS} ms", median_ms <= GOAL_START_MS),
        ("Import in the program (one worker, nice 10)", f"{imported['photos_per_s']:.1f} "
         f"photos/s, {imported['import_s']:.0f} s from the start, CPU "
         f"{imported['cpu_ms_per_photo']:.0f} ms/photo; machine "
         f"{100 * imported['machine_busy']:.0f} % busy", "", None),
        ("Memory while importing", f"peak {imported['hwm_mib']:.1f} MiB (VmHWM; sampled "
         f"{imported['peak_rss_mib']:.1f}) against {rest['rss_mib']:.1f} MiB at rest: "
         f"+{extra:.1f} MiB", "≤ +100 MB", extra <= GOAL_EXTRA_MIB),
        ("Memory at rest after the import", f"{imported['rss_rest_after_import_mib']:.1f} "
         f"MiB", "", None),
        ("CPU at rest after the import, folder watched", f"{idle:.3f} % of a core "
         f"({args.idle_window:.0f} s)", f"≤ {GOAL_IDLE_PERCENT} %", idle <= GOAL_IDLE_PERCENT),
        ("CPU at rest, started with all imported", f"{rest['idle_percent']:.3f} % of a core",
         f"≤ {GOAL_IDLE_PERCENT} %", rest["idle_percent"] <= GOAL_IDLE_PERCENT),
        ("Derived photos made again by later starts", f"{len(redone)}", "0", not redone),
    ]
    width, height = SIZES[args.format]
    print(f"{args.photos} photos of {width} × {height} ({args.format.upper()}, "
          f"{photo_mb:.1f} MB each), texture {args.texture}:\n")
    print("| Measurement | Figure | Goal | Met |")
    print("|---|---|---|---|")
    for what, figure, goal, met in rows:
        print(f"| {what} | {figure} | {goal} | {'' if met is None else 'yes' if met else 'NO'} |")
    with open("/proc/loadavg") as load:
        print(f"\nMachine at the end: load average {' '.join(load.read().split()[:3])}")


if __name__ == "__main__":
    main()
