"""The peer: xscreensaver's OpenGL photo show glslideshow, set up to show the same photos.

Its images come from xscreensaver's image loader, which it finds on PATH and which reads
its settings from ~/.xscreensaver; the loader takes no .bmp files, so the photos are
handed over as PNG copies (lossless: the same pixels).
"""

import os
import subprocess

GLSLIDESHOW = "/usr/libexec/xscreensaver/glslideshow"
HACKS_DIR = os.path.dirname(GLSLIDESHOW)
# glslideshow's own default: 20 ms pause after each frame.
DEFAULT_DELAY_US = 20000


def check_installed():
    for program in (GLSLIDESHOW, os.path.join(HACKS_DIR, "xscreensaver-getimage"),
                    os.path.join(HACKS_DIR, "xscreensaver-getimage-file")):
        if not os.access(program, os.X_OK):
            raise SystemExit(f"no {program}: run bench/install-bench-packages.sh")


class Peer:
    def __init__(self, parent, bmp_photos):
        """A HOME for glslideshow under `parent`, showing PNG copies of `bmp_photos`."""
        self.home = os.path.join(parent, "peer-home")
        self.photos = os.path.join(parent, "peer-photos")
        os.makedirs(self.home, exist_ok=True)
        os.makedirs(self.photos, exist_ok=True)
        for bmp in bmp_photos:
            png = os.path.splitext(os.path.basename(bmp))[0] + ".png"
            subprocess.run(["convert", bmp, os.path.join(self.photos, png)], check=True)
        with open(os.path.join(self.home, ".xscreensaver"), "w") as settings:
            settings.write(f"imageDirectory: {self.photos}\n"
                           "grabDesktopImages: False\n"
                           "grabVideoFrames: False\n"
                           "chooseRandomImages: True\n")

    def argv(self, width, height, delay_us=DEFAULT_DELAY_US):
        return [GLSLIDESHOW, "-geometry", f"{width}x{height}+0+0", "-delay", str(delay_us)]

    def env(self, base_path):
        return {"HOME": self.home, "PATH": f"{HACKS_DIR}:{base_path}",
                "XDG_CACHE_HOME": os.path.join(self.home, ".cache")}
