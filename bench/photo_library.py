"""A photo library as people keep one, made at run time for a measurement: year folders
holding event folders holding camera-named JPEGs. The pictures are hard links of a few
real JPEGs (the page cache holds their bytes, as it does right after a copy), so that a
library of 100,000 pictures takes seconds to make and almost no disk."""

import os
import subprocess
import time

# Dated well before the run, so that no picture waits to settle.
PLANTED_AGO = 3600
# ext4 allows 65,000 names for one file: each source picture gets far fewer.
MOST_LINKS = 60000


def _sample_bmps(build, folder, count, width, height):
    generator = os.path.join(build, "dist", "samples", "make_sample_photos")
    os.makedirs(folder)
    subprocess.run([generator, folder, str(count), str(width), str(height)], check=True,
                   stdout=subprocess.DEVNULL)
    return sorted(os.path.join(folder, name) for name in os.listdir(folder))


def _to_jpeg(bmp, jpeg, grain):
    """A JPEG of the sample photo with a sensor's grain, so that it compresses and decodes
    as photos do."""
    subprocess.run(["convert", bmp, "-attenuate", str(grain), "+noise", "Gaussian", "-quality",
                    "90", jpeg], check=True, capture_output=True, timeout=120)
    old = time.time() - PLANTED_AGO
    os.utime(jpeg, (old, old))
    return jpeg


def source_photos(build, folder, count, width, height):
    """`count` distinct small JPEGs of `width` × `height`."""
    bmps = _sample_bmps(build, os.path.join(folder, "small-bmp"), count, width, height)
    return [_to_jpeg(bmp, os.path.join(folder, f"source-{i}.jpg"), 0.2)
            for i, bmp in enumerate(bmps)]


def camera_photo(build, folder, width=4000, height=3000):
    """One JPEG as a 12 MP phone camera writes it (about 4 to 5 MB)."""
    [bmp] = _sample_bmps(build, os.path.join(folder, "camera-bmp"), 1, width, height)
    return _to_jpeg(bmp, os.path.join(folder, "camera.jpg"), 0.3)


def plant_library(root, sources, years, events, files, special=None):
    """`years` folders of `events` folders of `files` pictures each, every picture a name
    of its own (IMG_000001.JPG onwards) linked to one of `sources` in turn, or to the photo
    `special` names for its number. Returns the number of pictures, of folders that hold
    them, and the paths of the special pictures."""
    if years * events * files > MOST_LINKS * len(sources):
        raise ValueError("too many pictures for the source photos' link counts")
    special = special or {}
    special_paths = []
    number = 0
    for year in range(2001, 2001 + years):
        for event in range(1, events + 1):
            folder = os.path.join(root, str(year), f"{year}-{event:03d} event")
            os.makedirs(folder)
            for _ in range(files):
                number += 1
                path = os.path.join(folder, f"IMG_{number:06d}.JPG")
                os.link(special.get(number, sources[number % len(sources)]), path)
                if number in special:
                    special_paths.append(path)
    # A library people keep was filled long ago: its folders are dated like its pictures,
    # so that a folder changed within the last moments (which a search reads again each
    # time, as it may change again within the same tick) is the exception, as it is there.
    old = time.time() - PLANTED_AGO
    for parent, folders, _ in os.walk(root):
        for name in folders:
            os.utime(os.path.join(parent, name), (old, old))
    os.utime(root, (old, old))
    return number, years * events, special_paths
