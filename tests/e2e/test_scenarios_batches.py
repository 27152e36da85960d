"""A long show works through the whole photo folder batch by batch: with 13 photos and
L = 6 it shows the catalogue's photos 1 to 6, then 7 to 12, then 1 to 6 again, and never
the 13th; in directory order with RANDOMDISP 0, in one shuffled order for the whole run
with RANDOMDISP 1.

How the shown photos are observed: every photo is one solid colour of its own, and the
display window is sampled with screenshots. That is what a person sees, and with L = 6
all six photos of a batch are on screen at once (three strips on each track), so every
sample at full brightness names its batch. The info panel cannot tell: its lines count
the photos of a build but do not name them.
"""

import os
import time
import unittest

import solid_photos
from desktop import POLL_SECONDS
from scenario import START, Moment, ScenarioCase

PHOTOS = 13
L = 6
N = 2
# Short periods, so that batches change every few seconds. The tracks rotate only when a
# frame falls into the part of a period in which the leaving strip has passed the track's
# end: with the shipped w = 0.46, v = 0.1 that is the last 4 % of a period (25 ms here),
# which frames this far apart would often miss; with w = 0.6 it is the last 43 %.
BATCH_SETTINGS = {"L": L, "N": N, "LOOPMS": 700, "w": "0.600000", "v": "0.100000",
                  "ANGSW": 1, "ANG": 1, "TIME1": 600, "TIME2": 600}
PERIOD_SECONDS = BATCH_SETTINGS["LOOPMS"] / 1000
# A batch lasts N * L / 2 - 2 periods. Periods this short never reach full brightness in
# the first (the fade-in takes 3.9 s) and fade out all through the last.
BATCH_SECONDS = (N * L // 2 - 2) * PERIOD_SECONDS
# A sample names a photo when this share of the window shows its colour: a strip that is
# mostly in view covers about a fifth of it.
SHOWN_SHARE = 0.005
# Batches to see: the first, the second and the first again (the catalogue wrapped), and
# the second once more.
BATCHES_TO_SEE = 4
SAMPLING_TIMEOUT = 60


class BatchScenarios(ScenarioCase):
    def start_with_photos(self, randomdisp):
        """Norvi with 13 solid-colour photos in place of the samples; returns the colour of
        each photo name and the catalogue's directory order."""
        folder = self.folder.photo_folder
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        colours = solid_photos.write_photos(folder, PHOTOS)
        self.start_scenario(RANDOMDISP=randomdisp, **BATCH_SETTINGS)
        # The start converted the photos; the catalogue took the folder's order then.
        order = [name[:-4] for name in os.listdir(folder) if name.endswith(".dat")]
        self.assertEqual(sorted(order), sorted(colours), "the photos were not converted")
        return colours, order

    def display_box(self):
        window = self.display_window()
        self.assertIsNotNone(window, "the display window is not on screen")
        box = self.desktop.x.geometry(window)
        self.assertIsNotNone(box, "the display window went away")
        return box

    def sample_batches(self, colours):
        """Samples the display window until BATCHES_TO_SEE batches have been seen one
        after the other; returns them, each as (Moment it was first seen, photos seen).
        On a busy machine a batch may be seen in few samples, and not every photo of it."""
        box = self.display_box()
        least = SHOWN_SHARE * box.width * box.height
        batches = []
        deadline = time.monotonic() + SAMPLING_TIMEOUT
        previous = time.monotonic()
        while time.monotonic() < deadline:
            began = time.monotonic()
            areas = solid_photos.colour_areas(self.desktop.x.pixels(box), colours)
            seen = Moment(previous, time.monotonic())
            previous = began
            photos = {name for name, area in areas.items() if area >= least}
            if not photos:
                pass  # fading, or between batches
            elif batches and photos & batches[-1][1]:
                batches[-1][1].update(photos)
            else:
                batches.append((seen, set(photos)))
                if len(batches) > BATCHES_TO_SEE:
                    return batches[:BATCHES_TO_SEE]
            time.sleep(POLL_SECONDS)
        self.fail(f"saw only these batches in {SAMPLING_TIMEOUT} s: {batches}")

    def check_batches(self, batches):
        """The batches alternate between two windows of the catalogue, starting with the
        first, and each lasts its N passes; returns the photos of the two windows."""
        first = set().union(*(photos for _, photos in batches[0::2]))
        second = set().union(*(photos for _, photos in batches[1::2]))
        self.assertEqual((len(first), len(second)), (L, L), f"not two batches of {L}: "
                         f"{batches}")
        self.assertFalse(first & second, f"the batches share photos: {batches}")
        for (began, _), (next_began, _) in zip(batches, batches[1:]):
            # Seen only at full brightness, from the second of the batch's periods to the
            # end of its third: a batch may seem up to two periods shorter than it is.
            self.assertGreater(next_began.latest - began.earliest,
                               BATCH_SECONDS - 2 * PERIOD_SECONDS,
                               f"a batch ended before its {N} passes: {batches}")
        return first, second

    def run_show(self, colours):
        self.choose_from_tray(START)
        self.wait_for_show(20)
        return self.sample_batches(colours)

    def test_in_directory_order_every_photo_but_the_thirteenth(self):
        colours, order = self.start_with_photos(randomdisp=0)
        first, second = self.check_batches(self.run_show(colours))
        self.assertEqual((first, second), (set(order[:L]), set(order[L:2 * L])))
        # So the photo beyond the last full batch, order[12], never appeared.

    def test_shuffled_every_photo_but_one_in_one_order_for_the_run(self):
        colours, order = self.start_with_photos(randomdisp=1)
        first, second = self.check_batches(self.run_show(colours))
        # Twelve of the thirteen photos, in the same two batches all through the run. A
        # shuffle that kept the directory's batches would come once in twelve thousand
        # starts.
        self.assertNotEqual((first, second), (set(order[:L]), set(order[L:2 * L])),
                            "the catalogue kept the directory's order")


if __name__ == "__main__":
    unittest.main()
