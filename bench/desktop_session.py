"""One measurement on one fresh desktop, run as a process of its own (a process can read
only one desktop over AT-SPI, and each screen size needs its own X server).

    desktop_session.py TASK JSON-PARAMETERS

prints the figures of every round as one JSON object on stdout; progress goes to stderr.
"""

import json
import os
import sys
import tempfile
import time

from bench_desktop import BenchDesktop
from floor import FLOOR, FLOOR_SETTLE, floor_argv
from frame_counter import FrameCounter
from measures import frame_cost, frame_intervals, idle_cost, start_time
from norvi_setup import SHOW_BY_ITSELF, NorviFolder, make_photos
from peer import Peer
from tray_watch import TrayWatch

NORVI = "norvi"
PEER = "glslideshow"


def say(text):
    print(text, file=sys.stderr, flush=True)


class Session:
    def __init__(self, desktop, build):
        self.desktop = desktop
        self.build = build
        self.root = tempfile.mkdtemp(prefix="bench-", dir=desktop.root)
        self.user_env = desktop.user_folders(os.path.join(self.root, "user"))
        self.folder = NorviFolder(build, self.root)
        self.runs = 0

    def counter(self, with_times=False):
        self.runs += 1
        times = os.path.join(self.root, f"swap-times-{self.runs}") if with_times else None
        return FrameCounter(os.path.join(self.build, "bench", "libswap_counter.so"),
                            os.path.join(self.root, f"frames-{self.runs}"), times)

    def start_norvi(self, settings, extra_env=None):
        # Settei.ini as the measurement wants it, whatever the last run wrote back.
        self.folder.set_settings(**settings)
        return self.desktop.launch([self.folder.norvi], NORVI,
                                   env={**self.user_env, **(extra_env or {})},
                                   cwd=self.user_env["HOME"])

    def start_floor(self, width, height, fps, extra_env=None):
        return self.desktop.launch(floor_argv(self.build, width, height, fps), FLOOR,
                                   env=extra_env, cwd=self.root)


def frames(session, p):
    """Norvi, the peer and the floor in turn on the same screen; Norvi and the peer show
    the same photos, the floor runs at Norvi's frame rate."""
    width, height = p["size"]
    peer = Peer(session.root, session.folder.bmp_photos)
    norvi_settings = {**SHOW_BY_ITSELF, "F1LEFT": 0, "F1TOP": 0, "F1W": width, "F1H": height,
                      "FPS": p["norvi_fps"], "F3DIALOG": p["panel"]}
    results = {NORVI: [], PEER: [], FLOOR: []}
    for round_ in range(p["rounds"]):
        # Alternating the order spreads a change in the machine's load over all three.
        order = (NORVI, PEER, FLOOR) if round_ % 2 == 0 else (FLOOR, PEER, NORVI)
        for program in order:
            counter = session.counter()
            if program == NORVI:
                process = session.start_norvi(norvi_settings, counter.env())
            elif program == FLOOR:
                process = session.start_floor(width, height, p["norvi_fps"], counter.env())
            else:
                env = {**peer.env(session.desktop.env["PATH"]), **counter.env()}
                process = session.desktop.launch(peer.argv(width, height), PEER, env=env,
                                                 cwd=peer.home)
            figures = frame_cost(session.desktop, process, counter, p["settle"], p["window"])
            session.desktop.stop_programs()
            say(f"  {width}x{height} round {round_ + 1} {program}: {figures}")
            results[program].append(figures)
    return results


def pacing(session, p):
    """Norvi's achieved frame rate for each target."""
    width, height = p["size"]
    results = {}
    for round_ in range(p["rounds"]):
        for fps in p["targets"]:
            counter = session.counter()
            settings = {**SHOW_BY_ITSELF, "F1LEFT": 0, "F1TOP": 0, "F1W": width,
                        "F1H": height, "FPS": fps}
            process = session.start_norvi(settings, counter.env())
            figures = frame_cost(session.desktop, process, counter, p["settle"], p["window"])
            session.desktop.stop_programs()
            say(f"  FPS {fps} round {round_ + 1}: {figures}")
            results.setdefault(str(fps), []).append(figures)
    return results


def intervals(session, p):
    """The intervals between Norvi's frames for each FPS, over a window that holds batch
    changes (batches shortened by the settings `batch`), and the floor's at the same
    FPS for reference."""
    width, height = p["size"]
    results = {}
    for round_ in range(p["rounds"]):
        for fps in p["targets"]:
            target_ms = 1000 / fps
            runs = [(NORVI, p["settle"], p["window"])]
            if p["floor_window"] > 0:
                runs.append((FLOOR, FLOOR_SETTLE, p["floor_window"]))
            for program, settle, window in runs:
                counter = session.counter(with_times=True)
                if program == NORVI:
                    settings = {**SHOW_BY_ITSELF, **p["batch"], "F1LEFT": 0, "F1TOP": 0,
                                "F1W": width, "F1H": height, "FPS": fps,
                                "F3DIALOG": p["panel"]}
                    process = session.start_norvi(settings, counter.env())
                else:
                    process = session.start_floor(width, height, fps, counter.env())
                figures = frame_intervals(session.desktop, process, counter, settle, window,
                                          target_ms)
                session.desktop.stop_programs()
                say(f"  {width}x{height} FPS {fps} round {round_ + 1} {program}: {figures}")
                results.setdefault(str(fps), {}).setdefault(program, []).append(figures)
    return results


IDLE_VARIANTS = {"shipped": {"FIRST": 0}, "still icon": {"FIRST": 0, "ANIMATION": 0}}


def idle(session, p):
    """Norvi in the tray with the shipped settings (no show within the window), and with
    its tray icon still instead of animated."""
    results = {}
    for round_ in range(p["rounds"]):
        for variant, settings in IDLE_VARIANTS.items():
            process = session.start_norvi(settings)
            figures = idle_cost(session.desktop, process, session.desktop.tray_icon,
                                p["settle"], p["window"])
            session.desktop.stop_programs()
            say(f"  idle {variant} round {round_ + 1}: {figures}")
            results.setdefault(variant, []).append(figures)
    return results


def start(session, p):
    """Start to tray icon with many small photos: the first start converts them, the
    starts after it find them converted."""
    template = os.path.join(session.root, "photo-template")
    make_photos(session.folder.generator, template, p["photos"], p["side"], p["side"])
    results = {"converting": [], "converted": []}
    desktop = session.desktop
    with TrayWatch(desktop.env["DISPLAY"], desktop.tray_panel) as watch:
        for round_ in range(p["rounds"]):
            session.folder.replace_photos(template)
            for attempt in range(1 + p["converted_starts"]):
                # Photos of the texture size are converted at start; others would be
                # imported in the background after the tray icon is up. The fades keep
                # their share of the photo.
                side = p["side"]
                session.folder.set_settings(FIRST=0, BMPWIDTH=side, BMPHEIGHT=side,
                                            ALPHAX=side // 8, ALPHAY=side * 25 // 32)
                kind = "converting" if attempt == 0 else "converted"
                figures = start_time(desktop, watch, [session.folder.norvi],
                                     session.user_env, session.user_env["HOME"])
                converted = len(session.folder.photos(".dat"))
                if converted != p["photos"]:
                    raise AssertionError(f"{converted} photos converted, not {p['photos']}")
                say(f"  start round {round_ + 1} {kind}: {figures}")
                results[kind].append(figures)
                # Trayer takes a moment to drop the old icon's socket.
                time.sleep(0.5)
    return results


TASKS = {"frames": frames, "pacing": pacing, "intervals": intervals, "idle": idle,
         "start": start}


def main():
    task, parameters = sys.argv[1], json.loads(sys.argv[2])
    width, height = parameters.get("size", (1024, 768))
    with BenchDesktop(width, height) as desktop:
        session = Session(desktop, parameters["build"])
        result = TASKS[task](session, parameters)
    print(json.dumps(result))


if __name__ == "__main__":
    main()
