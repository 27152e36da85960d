"""Takes the README's screenshots of a show: norvi on a private desktop of each size, its
display window as large as the screen, a show started from the tray menu and pictured
once the photos have faded in.

    /usr/bin/python3 tests/e2e/make_screenshots.py [--program-dir build/norvi] [--out docs]

Not a test. Each size runs in a process of its own: a process reads one desktop only
over AT-SPI (see desktop.py).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

from desktop import Desktop, wait_until
from program_folder import ProgramFolder
from show_view import START, ShowWindows, memo_lines

SIZES = ((1024, 768), (1920, 1080))
HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(os.path.dirname(HERE))
# The photos fade in over the first seconds of drawing.
FADE_IN_SECONDS = 5.0
SHOW_TIMEOUT = 60.0


def take(program_dir, width, height, path):
    with Desktop(width, height) as desktop:
        root = tempfile.mkdtemp(prefix="shot-", dir=desktop.root)
        user = desktop.user_folders(root)
        folder = ProgramFolder(program_dir, root)
        folder.set_settings(FIRST=0, F1LEFT=0, F1TOP=0, F1W=width, F1H=height)
        norvi = desktop.start(folder.norvi, cwd=user["HOME"], env=user)
        desktop.tray_icon(norvi, timeout=SHOW_TIMEOUT)
        desktop.choose(desktop.open_tray_menu(norvi), START)

        windows = ShowWindows(desktop, norvi, (width, height))
        wait_until(windows.display, "the display window", SHOW_TIMEOUT)
        wait_until(lambda: "描画開始" in (memo_lines(norvi.pid) or []), "the drawing",
                   SHOW_TIMEOUT)
        time.sleep(FADE_IN_SECONDS)
        if windows.display() is None:
            raise SystemExit(f"the show ended before the screenshot:\n"
                             f"{memo_lines(norvi.pid)}\n{desktop.program_log(norvi)}")
        desktop.screenshot(path)
        desktop.stop_programs()
    print(f"{path}: {width}x{height}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program-dir", default=os.environ.get(
        "NORVI_PROGRAM_DIR", os.path.join(REPOSITORY, "build", "norvi")))
    parser.add_argument("--out", default=os.path.join(REPOSITORY, "docs"))
    parser.add_argument("--size", help=argparse.SUPPRESS)  # one size, in a child process
    args = parser.parse_args()
    program_dir, out = os.path.abspath(args.program_dir), os.path.abspath(args.out)

    if args.size:
        width, height = (int(v) for v in args.size.split("x"))
        take(program_dir, width, height, os.path.join(out, f"show-{width}x{height}.png"))
        return
    os.makedirs(out, exist_ok=True)
    for width, height in SIZES:
        subprocess.run([sys.executable, "-B", os.path.abspath(__file__), "--program-dir",
                        program_dir, "--out", out, "--size", f"{width}x{height}"],
                       check=True, cwd=HERE)


if __name__ == "__main__":
    main()
