#!/usr/bin/python3
"""Norvi with a photo library of 100,000 pictures in 5,000 folders (BMPFOLDER an absolute
path), measured from outside on a private desktop, then the library's import and cache
steps measured inside by the benchmarks bench_library_import and bench_cache_day.

    bench/library_bench.py [--build build-rel] [--only desktop,import,cache]

The first start finds an empty cache and a library it has never seen: start to tray icon,
the first moment a show can start, the first complete look at the library (time and
process CPU), memory once it is done and once the imports have settled, then memory after
a folder of 12 MP photos is copied into the library and imported. Later starts find the
library's index: start to tray icon and the look again. The program's log lines about the
library (stderr) are read as they come; where the program writes none, those figures are
"n/a". The library is made in a temporary folder and removed afterwards. See
bench/README.md.
"""

import argparse
import glob
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(BENCH_DIR)
sys.path.insert(0, BENCH_DIR)

from bench_desktop import BenchDesktop, ProgramFolder  # noqa: E402
from logged_run import LoggedRun, end_quietly, log_path  # noqa: E402
from photo_library import camera_photo, plant_library, source_photos  # noqa: E402
from proc_stats import cpu_seconds, memory_kib, pss_kib  # noqa: E402
from tray_watch import TrayWatch  # noqa: E402

sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from picture_files import cache_entry_name, cache_folder  # noqa: E402

# What the program writes after each look at the library, and once a show can start.
LOOK = re.compile(r"norvi: library: (\d+) pictures in (\d+) folders \((\d+) read, (\d+) from "
                  r"the index\)(, partial)?; (\d+) photos ready")
CAN_START = re.compile(r"norvi: library: a show can start \((\d+) photos ready\)")
ANY_LIBRARY_LINE = re.compile(r"norvi: library: ")

# In the tray for ten hours: no show pauses the imports.
SETTINGS = {"FIRST": 0, "KEISUU": 60000, "TIME1": 600}
SOURCE_SIZE = (1024, 768)
GOAL_TRAY_MS = 300
GOAL_FIRST_SHOW_S = 3.0
GOAL_RSS_MB = 60
GOAL_CAMERA_MB = 10
MIB = 1 << 20
# A program is at rest when it used less than this share of a core over the settle window.
QUIET_SHARE = 0.03
SAMPLE_EVERY = 0.2


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build-rel"),
                        help="a Release build with the targets norvi, program_folder, "
                             "bench_library_import and bench_cache_day")
    parser.add_argument("--only", default="desktop,import,cache",
                        help="which parts: desktop (the program), import, cache")
    parser.add_argument("--years", type=int, default=50)
    parser.add_argument("--events", type=int, default=100, help="event folders per year")
    parser.add_argument("--files", type=int, default=20, help="pictures per event folder")
    parser.add_argument("--sources", type=int, default=8, help="distinct small JPEGs")
    parser.add_argument("--camera-photos", type=int, default=12,
                        help="12 MP photos in the library, next to import once the cache is "
                             "full")
    parser.add_argument("--later-starts", type=int, default=3)
    parser.add_argument("--cachemb", type=int, help="CACHEMB (default: the shipped file's)")
    parser.add_argument("--settle", type=float, default=10.0,
                        help="seconds without a new photo, the program at rest, that count "
                             "as the imports settled")
    parser.add_argument("--timeout", type=float, default=600.0,
                        help="longest wait for the first start's imports to settle")
    parser.add_argument("--camera-timeout", type=float, default=180.0,
                        help="longest wait for the 12 MP photos' import")
    parser.add_argument("--look-timeout", type=float, default=300.0,
                        help="longest wait for a later start's complete look")
    parser.add_argument("--silence", type=float, default=30.0,
                        help="a start that writes no library line for this long writes none")
    parser.add_argument("--workdir", help="where the library is made (default: the system's "
                                          "temporary folder)")
    parser.add_argument("--json", help="also write the figures into this file")
    parser.add_argument("--keep-logs", help="copy the program's logs into this folder")
    parser.add_argument("--lines", type=int, default=20,
                        help="library lines of the first start to print")
    return parser.parse_args()


def say(text):
    print(text, file=sys.stderr, flush=True)


def load_average():
    with open("/proc/loadavg") as load:
        return " ".join(load.read().split()[:3])


def cache_entries(cache):
    try:
        names = [name for name in os.listdir(cache) if name.endswith(".dat")]
    except FileNotFoundError:
        return 0, 0
    total = 0
    for name in names:
        try:
            total += os.stat(os.path.join(cache, name)).st_size
        except FileNotFoundError:
            pass
    return len(names), total


def memory_now(pid):
    rss, hwm = memory_kib(pid)
    return {"rss_kib": rss, "hwm_kib": hwm, "pss_kib": pss_kib(pid)}


class Progress:
    """Samples a running program: its photos in the cache, its CPU and its memory."""

    def __init__(self, run, cache, photos_wanted):
        self.run = run
        self.cache = cache
        self.photos_wanted = photos_wanted
        self.wanted_at = None  # seconds when the cache first held photos_wanted entries
        self.peak_rss_kib = 0
        self.entries = 0
        self.last_change = run.seconds()
        self.cpu_history = []  # (seconds, cpu seconds)

    def sample(self):
        if not self.run.running():
            raise AssertionError(f"norvi ended ({self.run.process.returncode}):\n"
                                 f"{self.run.tail()}")
        now = self.run.seconds()
        entries, _ = cache_entries(self.cache)
        if entries != self.entries:
            self.entries, self.last_change = entries, now
        if self.wanted_at is None and entries >= self.photos_wanted:
            self.wanted_at = now
        self.peak_rss_kib = max(self.peak_rss_kib, memory_kib(self.run.pid)[0])
        self.cpu_history.append((now, cpu_seconds(self.run.pid)))

    def quiet_for(self, window):
        """The program made no photo and used under QUIET_SHARE of a core for `window` s."""
        now, cpu = self.cpu_history[-1]
        if now - self.last_change < window:
            return False
        earlier = [(t, c) for t, c in self.cpu_history if t <= now - window]
        if not earlier:
            return False
        then, cpu_then = earlier[-1]
        return (cpu - cpu_then) <= QUIET_SHARE * (now - then)

    def until(self, done, timeout):
        """Samples until `done(self)`; False at the timeout."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.sample()
            if done(self):
                return True
            time.sleep(SAMPLE_EVERY)
        return False


def complete_look(run):
    """The first look that read the whole library: (seconds, cpu, match, memory) or None."""
    for found in run.matches(LOOK):
        if not found[2].group(5):
            return found
    return None


def look_figures(found):
    if found is None:
        return None
    seconds, cpu, match, memory = found
    pictures, folders, read, indexed, _, ready = match.groups()
    return {"s": seconds, "cpu_s": cpu, "pictures": int(pictures), "folders": int(folders),
            "read": int(read), "from_index": int(indexed), "ready": int(ready),
            "memory": memory}


def timeline(run):
    """The program's library lines so far: (seconds, cpu seconds, text)."""
    return [(seconds, cpu, match.string, memory and memory["rss_kib"])
            for seconds, cpu, match, memory in run.matches(ANY_LIBRARY_LINE)]


def imports_settled(progress, settle):
    """No new photo and the program at rest; also after its complete look, if it logs looks."""
    run = progress.run
    told = bool(run.matches(ANY_LIBRARY_LINE))
    return progress.quiet_for(settle) and (complete_look(run) is not None or not told)


def first_start(desktop, watch, folder, env, args, library, camera_paths, logs):
    """The first start: an empty cache and a library never seen."""
    run = LoggedRun(desktop, [folder.norvi], env, env["HOME"], log_path(logs, "first"),
                    memory_at=[LOOK.pattern])
    try:
        embedded, viewable = watch.time_icon(run.pid, run.started, run.running,
                                             timeout=args.timeout)
        figures = {"tray_embedded_s": embedded, "tray_viewable_s": viewable,
                   "tray_cpu_s": cpu_seconds(run.pid), "tray_memory": memory_now(run.pid)}
        cache = cache_folder(env["XDG_CACHE_HOME"])
        L = int(folder.setting("L"))
        progress = Progress(run, cache, L)
        say("  tray icon after {:.0f} ms; waiting for the imports to settle ...".format(
            1000 * embedded))
        figures["settled"] = progress.until(lambda p: imports_settled(p, args.settle),
                                            args.timeout)
        can_start = run.matches(CAN_START)
        figures["can_start_s"] = can_start[0][0] if can_start else None
        figures["can_start_cpu_s"] = can_start[0][1] if can_start else None
        figures["photos_in_cache_s"] = progress.wanted_at
        figures["L"] = L
        figures["looks"] = [look_figures(found) for found in run.matches(LOOK)]
        figures["complete_look"] = look_figures(complete_look(run))
        figures["settled_at_s"] = run.seconds()
        figures["entries"], figures["cache_bytes"] = cache_entries(cache)
        figures["settled_memory"] = memory_now(run.pid)
        figures["peak_rss_kib"] = progress.peak_rss_kib
        say(f"  settled at {figures['settled_at_s']:.1f} s with {figures['entries']} photos: "
            f"{figures['settled_memory']}")

        # The 12 MP photos come next once the cache is full. Room for them: as many photos
        # taken out of the cache (any of them may go: what is missing is made again), and a
        # new folder in the library, so that the program looks at it again.
        side = (int(folder.setting("BMPWIDTH")), int(folder.setting("BMPHEIGHT")))
        scrambled = folder.setting("ANG") == "1"
        wanted = [os.path.join(cache, cache_entry_name(path, *side, scrambled))
                  for path in camera_paths]
        for name in sorted(os.listdir(cache))[:len(wanted)]:
            os.remove(os.path.join(cache, name))
        os.mkdir(os.path.join(library, "0000 new"))
        copied = run.seconds()
        progress.peak_rss_kib = 0
        imported = progress.until(lambda p: all(os.path.exists(w) for w in wanted),
                                  args.camera_timeout)
        figures["camera_imported"] = sum(os.path.exists(w) for w in wanted)
        figures["camera_import_s"] = run.seconds() - copied if imported else None
        progress.until(lambda p: imports_settled(p, args.settle), args.camera_timeout)
        figures["camera_memory"] = memory_now(run.pid)
        figures["camera_peak_rss_kib"] = progress.peak_rss_kib
        figures["camera_copied_s"] = copied
        figures["timeline"] = timeline(run)
        say(f"  {figures['camera_imported']} of {len(wanted)} camera photos imported: "
            f"{figures['camera_memory']}")
    finally:
        end_quietly(desktop, run)
    return figures


def later_start(desktop, watch, folder, env, args, logs, number):
    """A start that finds the library's index (if the program keeps one)."""
    run = LoggedRun(desktop, [folder.norvi], env, env["HOME"],
                    log_path(logs, f"later-{number}"), memory_at=[LOOK.pattern])
    try:
        embedded, viewable = watch.time_icon(run.pid, run.started, run.running,
                                             timeout=args.look_timeout)
        figures = {"tray_embedded_s": embedded, "tray_viewable_s": viewable,
                   "tray_cpu_s": cpu_seconds(run.pid), "tray_memory": memory_now(run.pid)}
        deadline = time.monotonic() + args.look_timeout
        silent_until = time.monotonic() + args.silence
        while time.monotonic() < deadline and complete_look(run) is None:
            if not run.running():
                raise AssertionError(f"norvi ended ({run.process.returncode}):\n{run.tail()}")
            if time.monotonic() > silent_until and not run.matches(ANY_LIBRARY_LINE):
                break
            time.sleep(SAMPLE_EVERY)
        figures["complete_look"] = look_figures(complete_look(run))
        figures["timeline"] = timeline(run)
    finally:
        end_quietly(desktop, run)
    return figures


def cache_photos(folder):
    """How many photos of the texture size the cache holds at CACHEMB."""
    width, height = int(folder.setting("BMPWIDTH")), int(folder.setting("BMPHEIGHT"))
    entry = 54 + (width * 3 + 3) // 4 * 4 * height
    return int(folder.setting("CACHEMB")) * MIB // entry


def index_bytes(env):
    return sum(os.path.getsize(path) for path in glob.glob(
        os.path.join(env["XDG_CACHE_HOME"], "norvi", "libraries", "*.index")))


def desktop_part(args, build):
    figures = {}
    with BenchDesktop() as desktop:
        work = tempfile.mkdtemp(prefix="norvi-library-", dir=args.workdir)
        try:
            started = time.monotonic()
            sources = source_photos(build, os.path.join(work, "sources"), args.sources,
                                    *SOURCE_SIZE)
            camera = camera_photo(build, os.path.join(work, "sources"))
            library = os.path.realpath(os.path.join(work, "library"))
            folder = ProgramFolder(os.path.join(build, "norvi"), work)
            settings = dict(SETTINGS, BMPFOLDER=library)
            if args.cachemb:
                settings["CACHEMB"] = args.cachemb
            folder.set_settings(**settings)
            # The pictures right after those the cache holds are 12 MP photos.
            fits = cache_photos(folder)
            special = {fits + 1 + i: camera for i in range(args.camera_photos)}
            pictures, folders, camera_paths = plant_library(library, sources, args.years,
                                                            args.events, args.files, special)
            figures["library"] = {"pictures": pictures, "folders": folders,
                                  "made_s": time.monotonic() - started,
                                  "source_kib": os.path.getsize(sources[0]) // 1024,
                                  "camera_mb": os.path.getsize(camera) / 1e6}
            say(f"library of {pictures} pictures in {folders} folders made in "
                f"{figures['library']['made_s']:.1f} s")
            env = desktop.user_folders(os.path.join(work, "user"))
            figures["cachemb"] = int(folder.setting("CACHEMB"))
            figures["lines"] = args.lines
            logs = os.path.join(work, "logs")
            with TrayWatch(desktop.env["DISPLAY"], desktop.tray_panel) as watch:
                say("first start ...")
                figures["first"] = first_start(desktop, watch, folder, env, args, library,
                                               camera_paths, logs)
                figures["index_bytes"] = index_bytes(env)
                figures["later"] = []
                for number in range(args.later_starts):
                    time.sleep(0.5)  # trayer drops the old icon's socket
                    figures["later"].append(later_start(desktop, watch, folder, env, args,
                                                        logs, number + 1))
                    start = figures["later"][-1]
                    say(f"  later start {number + 1}: tray icon after "
                        f"{ms(start['tray_embedded_s'])}, {looks_told(start['timeline'])} looks; "
                        f"{look_text(start['complete_look'])}")
        finally:
            if args.keep_logs and os.path.isdir(os.path.join(work, "logs")):
                shutil.copytree(os.path.join(work, "logs"), args.keep_logs, dirs_exist_ok=True)
            shutil.rmtree(work, ignore_errors=True)
    return figures


def ms(seconds):
    return "n/a" if seconds is None else f"{1000 * seconds:.0f} ms"


def mib(kib):
    return "n/a" if kib is None else f"{kib / 1024:.1f} MiB"


def met(value, goal):
    if value is None:
        return "n/a"
    return "met" if value <= goal else "missed"


def look_text(look):
    if look is None:
        return "n/a (no complete look told)"
    cpu = "n/a" if look["cpu_s"] is None else f"{look['cpu_s']:.2f} s"
    return (f"{look['s']:.2f} s, CPU {cpu}; {look['pictures']} pictures in "
            f"{look['folders']} folders ({look['read']} read, {look['from_index']} from the "
            f"index), {look['ready']} ready")


def looks_told(lines):
    """How many looks a start told, how many of them partial, and over how long."""
    looks = [(seconds, LOOK.search(text)) for seconds, _, text, _ in lines]
    looks = [(seconds, match) for seconds, match in looks if match]
    if not looks:
        return "none"
    partial = sum(1 for _, match in looks if match.group(5))
    return (f"{len(looks)} ({partial} partial) between {looks[0][0]:.2f} and "
            f"{looks[-1][0]:.2f} s")


def memory_text(memory):
    text = f"VmRSS {mib(memory['rss_kib'])}, PSS {mib(memory.get('pss_kib'))}"
    if "hwm_kib" in memory:
        text += f", VmHWM {mib(memory['hwm_kib'])}"
    return text


def desktop_report(figures):
    first, later = figures["first"], figures["later"]
    goal_kib = GOAL_RSS_MB * 1e6 / 1024
    rows = [("Start to tray icon, first start (empty cache, library never seen)",
             f"≤ {GOAL_TRAY_MS} ms",
             f"{ms(first['tray_embedded_s'])} (viewable {ms(first['tray_viewable_s'])}, CPU "
             f"{ms(first['tray_cpu_s'])})", met(first["tray_embedded_s"], GOAL_TRAY_MS / 1000))]
    if later:
        trays = [start["tray_embedded_s"] for start in later]
        median = statistics.median(trays)
        rows.append((f"Start to tray icon, later start (median of {len(trays)})",
                     f"≤ {GOAL_TRAY_MS} ms", f"{ms(median)} ({ms(min(trays))}–{ms(max(trays))}"
                     f", CPU {ms(statistics.median(s['tray_cpu_s'] for s in later))})",
                     met(median, GOAL_TRAY_MS / 1000)))
    can_start = first["can_start_s"]
    rows.append(("First show possible (\"a show can start\")", f"≤ {GOAL_FIRST_SHOW_S:.0f} s",
                 "n/a" if can_start is None else
                 f"{can_start:.2f} s (CPU {first['can_start_cpu_s']:.2f} s)",
                 met(can_start, GOAL_FIRST_SHOW_S)))
    in_cache = first["photos_in_cache_s"]
    rows.append((f"{first['L']} photos in the cache", "",
                 "n/a" if in_cache is None else f"{in_cache:.2f} s", ""))
    rows.append(("Index build (first complete look)", "", look_text(first["complete_look"]), ""))
    rows.append(("Looks told by the first start", "", looks_told(first["timeline"]), ""))
    for number, start in enumerate(later, 1):
        rows.append((f"Later start {number}: the look again", "",
                     look_text(start["complete_look"]), ""))
        rows.append((f"Looks told by later start {number}", "", looks_told(start["timeline"]),
                     ""))
    for number, start in enumerate(later, 1):
        look = start["complete_look"]
        if look and look["memory"]:
            rows.append((f"Memory at later start {number}'s complete look", f"≤ {GOAL_RSS_MB} MB",
                         memory_text(look["memory"]), met(look["memory"]["rss_kib"], goal_kib)))
    rows.append(("Index on disk", "", f"{figures['index_bytes'] / 1024:,.0f} KiB"
                 if figures["index_bytes"] else "n/a (none)", ""))
    rows.append(("Memory at the tray icon, first start", "", memory_text(first["tray_memory"]),
                 ""))
    look = first["complete_look"]
    look_memory = look["memory"] if look else None
    rows.append(("Memory at the complete look", f"≤ {GOAL_RSS_MB} MB",
                 memory_text(look_memory) if look_memory else "n/a",
                 met(look_memory["rss_kib"], goal_kib) if look_memory else "n/a"))
    settled = first["settled_memory"]
    rows.append((f"Memory once the imports settled ({first['entries']} photos, "
                 f"{first['cache_bytes'] / MIB:.0f} MiB in the cache, "
                 f"{first['settled_at_s']:.0f} s after the start"
                 f"{'' if first['settled'] else ', not settled by the timeout'})",
                 f"≤ {GOAL_RSS_MB} MB", memory_text(settled), met(settled["rss_kib"], goal_kib)))
    camera = first["camera_memory"]
    grew = camera["rss_kib"] - settled["rss_kib"]
    rows.append((f"Memory after importing {first['camera_imported']} photos of 12 MP "
                 f"({ms(first['camera_import_s'])})", f"≤ +{GOAL_CAMERA_MB} MB",
                 f"{memory_text(camera)}: {grew / 1024:+.1f} MiB; peak sampled "
                 f"{mib(first['camera_peak_rss_kib'])}",
                 met(grew, GOAL_CAMERA_MB * 1e6 / 1024)))
    rows.append((f"Cache (CACHEMB={figures['cachemb']})", f"≤ {figures['cachemb']} MiB",
                 f"{first['entries']} photos, {first['cache_bytes'] / MIB:.1f} MiB",
                 met(first["cache_bytes"], figures["cachemb"] * MIB)))
    library = figures["library"]
    print(f"Library: {library['pictures']} pictures in {library['folders']} folders, hard links "
          f"of JPEGs of {SOURCE_SIZE[0]} × {SOURCE_SIZE[1]} ({library['source_kib']} KiB); "
          f"made in {library['made_s']:.0f} s; camera photos {library['camera_mb']:.1f} MB\n")
    print("| Figure | Goal | Measured | |")
    print("|---|---|---|---|")
    for what, goal, measured, verdict in rows:
        print(f"| {what} | {goal} | {measured} | {verdict} |")
    print()
    lines = first["timeline"]
    if lines:
        print(f"The first start's library lines (seconds since the start, process CPU, VmRSS "
              f"at a look's line), {min(len(lines), figures['lines'])} of {len(lines)}; the "
              f"room for the 12 MP photos was made at {first['camera_copied_s']:.2f} s:\n")
        for seconds, cpu, text, rss in lines[:figures["lines"]]:
            cpu_text = "n/a" if cpu is None else f"{cpu:.2f} s"
            print(f"    {seconds:7.2f} s  CPU {cpu_text:>8}  {mib(rss):>9}  {text}")
        print()


def run_bench(build, name, argv=()):
    program = os.path.join(build, "bench", name)
    if not os.path.exists(program):
        say(f"no {program}: build the target {name}")
        return None
    result = subprocess.run([program, *argv], capture_output=True, text=True)
    print(result.stdout)
    if result.returncode != 0:
        # Its figures still tell what went wrong; the other parts go on.
        print(f"{name} ended with status {result.returncode}: not every step held "
              f"(see its table)\n")
        say(result.stderr)
    return result.stdout


def main():
    # Ended from outside, the run still ends its programs and removes its library.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by SIGTERM"))
    args = arguments()
    build = os.path.abspath(args.build)
    parts = set(args.only.split(","))
    print(f"Machine at the start: {os.cpu_count()} cores, load average {load_average()}\n")
    figures = {}
    if "desktop" in parts:
        if not os.path.exists(os.path.join(build, "norvi", "norvi")):
            raise SystemExit(f"no {build}/norvi/norvi: build norvi and program_folder")
        figures["desktop"] = desktop_part(args, build)
        desktop_report(figures["desktop"])
    pictures = str(args.years * args.events * args.files)
    if "import" in parts:
        figures["import"] = run_bench(build, "bench_library_import",
                                      [str(args.years), str(args.events), str(args.files)])
    if "cache" in parts:
        figures["cache"] = run_bench(build, "bench_cache_day", [pictures])
    print(f"Machine at the end: load average {load_average()}")
    if args.json:
        with open(args.json, "w") as out:
            json.dump(figures, out, indent=1)


if __name__ == "__main__":
    main()
