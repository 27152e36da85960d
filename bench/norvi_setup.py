"""A private copy of the built program folder, with photos made for the measurement."""

import glob
import os
import shutil
import subprocess

from bench_desktop import ProgramFolder

# A show that starts by itself after one second without input and runs for an hour.
SHOW_BY_ITSELF = {"FIRST": 0, "KEISUU": 1000, "TIME1": 1, "TIME2": 3600}


def make_photos(generator, folder, count, width, height):
    """Fills `folder` with `count` plain BMP photos of the program's sample kind."""
    os.makedirs(folder, exist_ok=True)
    subprocess.run([generator, folder, str(count), str(width), str(height)], check=True,
                   stdout=subprocess.DEVNULL)
    photos = sorted(glob.glob(os.path.join(folder, "*.bmp")))
    if len(photos) != count:
        raise AssertionError(f"{folder} holds {len(photos)} photos, not {count}")
    return photos


class NorviFolder(ProgramFolder):
    def __init__(self, build_dir, parent, photo_count=14, photo_side=None):
        super().__init__(os.path.join(build_dir, "norvi"), parent)
        # Photos of the texture size the settings ask for, as the shipped samples are.
        if photo_side is None:
            photo_side = int(self.setting("BMPWIDTH"))
        self.generator = os.path.join(build_dir, "dist", "samples", "make_sample_photos")
        # The program converts its photos in place; the originals stay apart for the peer.
        originals = os.path.join(parent, "sample-photos")
        self.bmp_photos = make_photos(self.generator, originals, photo_count, photo_side,
                                      photo_side)
        # Whatever a run of the build's folder left there (converted photos) goes too.
        self.replace_photos(originals)

    def replace_photos(self, template):
        """Puts a copy of the photo folder `template` in place of the photos."""
        shutil.rmtree(self.photo_folder)
        shutil.copytree(template, self.photo_folder)
