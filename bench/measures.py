"""The measurements, each on a desktop of bench_desktop.py; every function returns plain
figures (dicts of numbers) for run_peer_bench.py to gather."""

import time

from bench_desktop import wait_until
from intervals import summarise
from proc_stats import Sample, memory_kib, process_count, thread_cpu_seconds

FIRST_FRAME_TIMEOUT = 120.0


def _running(process, desktop):
    if process.poll() is not None:
        raise AssertionError(f"{desktop.name(process)} ended ({process.returncode}):\n"
                             f"{desktop.program_log(process)[-3000:]}")
    return True


def frame_cost(desktop, process, counter, settle, window):
    """CPU time per shown frame and frame rate of a running program, over `window`
    seconds that begin `settle` seconds after its first frame. The X server's time is
    given apart: with a software renderer every frame is also an image put to it."""
    wait_until(lambda: _running(process, desktop) and counter.frames() > 0,
               f"the first frame of {desktop.name(process)}", FIRST_FRAME_TIMEOUT)
    time.sleep(settle)
    xvfb = desktop.pid_of("Xvfb")
    pids = (process.pid, xvfb)
    _running(process, desktop)
    first_frames, first = counter.frames(), Sample.take(pids)
    time.sleep(window)
    last_frames, last = counter.frames(), Sample.take(pids)
    _running(process, desktop)
    frames = last_frames - first_frames
    if frames <= 0:
        raise AssertionError(f"{desktop.name(process)} showed no frame in {window} s")
    seconds = last.wall - first.wall
    return {
        "fps": frames / seconds,
        "cpu_ms_per_frame": 1000 * last.cpu_since(first, process.pid) / frames,
        "xvfb_ms_per_frame": 1000 * last.cpu_since(first, xvfb) / frames,
        "machine_busy": last.machine_busy_since(first),
    }


def frame_intervals(desktop, process, counter, settle, window, target_ms):
    """The distribution of the intervals between a running program's swaps over `window`
    seconds that begin `settle` seconds after its first frame (intervals.py), with its
    CPU time per frame over the same window."""
    wait_until(lambda: _running(process, desktop) and counter.frames() > 0,
               f"the first frame of {desktop.name(process)}", FIRST_FRAME_TIMEOUT)
    time.sleep(settle)
    _running(process, desktop)
    first = Sample.take((process.pid,))
    time.sleep(window)
    last = Sample.take((process.pid,))
    _running(process, desktop)
    # Swap times and the samples' wall times are both CLOCK_MONOTONIC.
    times = [t for t in counter.swap_times() if first.wall <= t <= last.wall]
    figures = summarise(times, target_ms)
    figures["cpu_ms_per_frame"] = 1000 * last.cpu_since(first, process.pid) / len(times)
    figures["machine_busy"] = last.machine_busy_since(first)
    return figures


def idle_cost(desktop, process, tray_icon, settle, window):
    """CPU share of one core and memory of a program waiting in the tray."""
    tray_icon(process)
    time.sleep(settle)
    _running(process, desktop)
    first = Sample.take((process.pid,), thread_cpu_seconds)
    time.sleep(window)
    last = Sample.take((process.pid,), thread_cpu_seconds)
    _running(process, desktop)
    rss, peak = memory_kib(process.pid)
    return {
        "cpu_percent": 100 * last.cpu_since(first, process.pid) / (last.wall - first.wall),
        "rss_mib": rss / 1024,
        "peak_rss_mib": peak / 1024,
        "processes": process_count(),
        "machine_busy": last.machine_busy_since(first),
    }


def start_time(desktop, watch, argv, env, cwd):
    """Seconds from starting the program until its tray icon is embedded in the panel
    and until it is viewable, and the CPU time the program had used by then; the program
    is ended afterwards."""
    started = time.monotonic()
    process = desktop.launch_direct(argv, env=env, cwd=cwd)
    try:
        embedded, viewable = watch.time_icon(process.pid, started,
                                             lambda: process.poll() is None)
        # What the start took of the processor, whatever else the machine was doing.
        cpu = thread_cpu_seconds(process.pid)
    finally:
        desktop.end(process)
    return {"embedded_s": embedded, "viewable_s": viewable, "cpu_s": cpu}
