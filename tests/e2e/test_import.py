"""Pictures in the photo folder (JPEG, PNG) become photos of the show: each gets a derived
photo in the user's cache ($XDG_CACHE_HOME/norvi/photos), made in the background once the
tray icon is up, also for pictures dropped in while the program runs, in the program
folder or in a folder of the user's own; nothing is written into the photo folder, the
originals are never touched, and a kill never leaves part of a photo.

Every picture is one solid colour of its own (see solid_photos.py), so a screenshot of the
show names the pictures it shows; a derived photo's own pixels are read from its file.
"""

import os
import re
import signal
import stat
import time
import unittest

import picture_files
import solid_photos
from picture_files import DerivedPhoto, close_to, derived_name
from scenario import START, ScenarioCase

L = 6
# Short periods, so that batches change every few seconds (see test_scenarios_batches.py).
SHOW = {"L": L, "N": 2, "LOOPMS": 700, "w": "0.600000", "v": "0.100000", "RANDOMDISP": 0,
        "TIME2": 600}
# No show starts by itself: it would pause the imports.
NO_IDLE_SHOW = {"TIME1": 600}
# A big picture, as a camera makes them.
LARGE = (3000, 2000)
SMALL = (640, 480)
# A picture turned upright by its EXIF orientation: stored landscape, upper half in one
# colour, lower half in another; tag 6 turns it a quarter clockwise, so upright the upper
# half is on the right. Cropped to the square texture, the left half of the photo shows
# the lower colour: without the turn its upper half would show the upper colour.
TURNED = "turned.jpg"
TURNED_SIZE = (2000, 1024)
TURNED_UPPER, TURNED_LOWER = solid_photos.PALETTE[6], solid_photos.PALETTE[7]
IMPORT_TIMEOUT = 120.0
SHOW_TIMEOUT = 60.0
# A sample names a photo when this share of the display window shows its colour.
SHOWN_SHARE = 0.005
# The program waits this long after a file's last change before reading it.
SETTLE_SECONDS = 1.5
LOG = "import.log"
# Long enough an import that several kills land in it.
KILL_PICTURES = 40
KILLS = 3
# Why a picture that ends early is not imported, as the log says it.
TRUNCATED = "壊れているか途中で切れています"
# Why a picture is not imported when a photo that is not the program's has its name.
NAME_TAKEN = "取り込み先の名前のファイルが既にあります"
CACHE_ENTRY = re.compile(r"[0-9a-f]{64}\.dat")


class PhotoImport(ScenarioCase):
    # --- the photo folder ----------------------------------------------------------------

    def empty_photo_folder(self):
        folder = self.folder.photo_folder
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        return folder

    def texture_size(self):
        return int(self.folder.setting("BMPWIDTH")), int(self.folder.setting("BMPHEIGHT"))

    def write_solid(self, folder, names, first_colour=0):
        """Pictures of one colour each, by file name; returns name -> colour."""
        colours = {}
        for i, (name, size) in enumerate(names):
            colour = solid_photos.PALETTE[first_colour + i]
            picture_files.write_picture(os.path.join(folder, name), colour, *size)
            colours[name] = colour
        return colours

    # --- the cache -------------------------------------------------------------------------

    def cache(self):
        return picture_files.cache_folder(self.user_env["XDG_CACHE_HOME"])

    def cache_entries(self):
        cache = self.cache()
        return sorted(os.listdir(cache)) if os.path.isdir(cache) else []

    def entry(self, folder, name):
        """Where the picture's photo is in the cache, for the picture as it is now. The
        program spells the program folder through its own real path, a folder of the
        user's as BMPFOLDER names it."""
        if folder == self.folder.photo_folder:
            folder = os.path.join(os.path.realpath(self.folder.path), "bmp")
        width, height = self.texture_size()
        return os.path.join(self.cache(), picture_files.cache_entry_name(
            os.path.join(folder, name), width, height, self.folder.setting("ANG") == "1"))

    def derived(self, folder):
        """The pictures of the folder whose photo is in the cache."""
        found = []
        for name in os.listdir(folder):
            try:
                if os.path.exists(self.entry(folder, name)):
                    found.append(name)
            except FileNotFoundError:
                pass
        return sorted(found)

    def wait_for_derived(self, folder, originals, timeout=IMPORT_TIMEOUT):
        """Waits until every original has its derived photo; fails at once should the
        program end or show a message box meanwhile."""
        def done():
            self.assert_still_running(self.norvi)
            box = self.desktop.active_message(self.norvi)
            if box is not None:
                self.fail(f"the program showed a message box: {box.text}")
            return all(os.path.exists(self.entry(folder, name)) for name in originals)
        self.wait_for(done, f"the derived photos of {sorted(originals)}", timeout)

    def wait_for_derived_after_start(self, folder):
        """Starts with L small pictures in the folder and waits until they are imported;
        returns their colours."""
        pictures = self.write_solid(folder, [(f"first{i}.png", SMALL) for i in range(L)])
        self.start_scenario(**SHOW, **NO_IDLE_SHOW)
        self.wait_for_derived(folder, pictures)
        return pictures

    def assert_derived_photo(self, path, colour=None):
        """A complete derived photo of the texture size in the form the show reads; with
        `colour`, of that colour all over (corners, edges and centre)."""
        photo = DerivedPhoto.read(path)
        name = os.path.basename(path)
        self.assertTrue(photo.marked, f"{name} lacks the mark")
        self.assertTrue(photo.complete, f"{name} is not a whole photo "
                        f"({len(photo.data)} bytes for {photo.width} x {photo.height})")
        self.assertEqual((photo.width, photo.height), self.texture_size(), name)
        self.assertEqual(photo.scrambled, self.folder.setting("ANG") == "1", name)
        if colour is not None:
            for fx, fy in ((0, 0), (1, 0), (0, 1), (1, 1), (0.5, 0.5), (0.5, 0), (0, 0.5)):
                seen = photo.colour_at(fx, fy)
                self.assertTrue(close_to(seen, colour), f"{name} at ({fx}, {fy}) is {seen}, "
                                f"not {colour}")
        return photo

    def log_lines(self):
        """The lines of import.log: (path, reason)."""
        path = os.path.join(self.folder.path, LOG)
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as log:
            return [tuple(line.rstrip("\n").split("\t")[1:]) for line in log if line.strip()]

    # --- the show --------------------------------------------------------------------------

    def display_box(self):
        window = self.display_window()
        self.assertIsNotNone(window, "the display window is not on screen")
        box = self.desktop.x.geometry(window)
        self.assertIsNotNone(box, "the display window went away")
        return box

    def sample_show(self, colours, until, timeout=SHOW_TIMEOUT):
        """Samples the display window; returns the runs of samples that showed the same
        photos (consecutive samples sharing a photo belong to one run: one batch) once
        until(runs) holds."""
        box = self.display_box()
        least = SHOWN_SHARE * box.width * box.height
        runs = []

        def sample():
            areas = solid_photos.colour_areas(self.desktop.x.pixels(box), colours)
            shown = {name for name, area in areas.items() if area >= least}
            if shown and runs and shown & runs[-1]:
                runs[-1] |= shown
            elif shown:
                runs.append(set(shown))
            return until(runs)
        try:
            self.wait_for(sample, "the photos to be shown", timeout)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; seen: {runs}") from None
        return runs

    def start_show_from_tray(self):
        self.choose_from_tray(START)
        self.wait_for_show(SHOW_TIMEOUT)

    def test_pictures_only_become_the_show_and_stay_as_they_were(self):
        folder = self.empty_photo_folder()
        colours = self.write_solid(folder, [("a.jpg", LARGE), ("b.JPG", LARGE),
                                            ("c.jpeg", SMALL), ("d.png", LARGE),
                                            ("e.png", SMALL)])
        picture_files.write_halves(os.path.join(folder, TURNED), TURNED_UPPER, TURNED_LOWER,
                                   *TURNED_SIZE, orientation=6)
        originals = picture_files.snapshot(folder)
        self.assertEqual(len(originals), L)

        # With no photo ready the start does not fail: the tray icon comes, and the show
        # that idleness asks for waits silently until L photos are there.
        self.start_scenario(**SHOW, TIME1=1)

        def show_once_all_imported():
            self.assert_still_running(self.norvi)
            box = self.desktop.active_message(self.norvi)
            if box is not None:
                self.fail(f"the program showed a message box: {box.text}")
            if self.display_window() is None:
                return False
            self.assertEqual(len(self.derived(folder)), L,
                             "the show came before every picture was imported")
            return True
        self.wait_for(show_once_all_imported, "the show after the import", IMPORT_TIMEOUT)

        self.sample_show(colours, lambda runs: set().union(*runs) >= set(colours))
        for name, colour in colours.items():
            self.assert_derived_photo(self.entry(folder, name), colour)
        turned = self.assert_derived_photo(self.entry(folder, TURNED))
        left, right = turned.colour_at(0.25, 0.5), turned.colour_at(0.75, 0.5)
        self.assertTrue(close_to(left, TURNED_LOWER) and close_to(right, TURNED_UPPER),
                        f"{TURNED} is not upright: left {left}, right {right}")

        self.stop_by_the_mouse(20)
        # Nothing was written beside the pictures; the photos are the user's alone.
        self.assertEqual(picture_files.snapshot(folder), originals)
        entries = self.cache_entries()
        self.assertEqual(len(entries), L, entries)
        self.assertEqual(stat.S_IMODE(os.stat(self.cache()).st_mode), 0o700)
        for name in entries:
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.cache(), name)).st_mode),
                             0o600, name)
        self.assertEqual(self.log_lines(), [])

    def test_dropped_pictures_join_the_show_and_removed_ones_leave(self):
        folder = self.empty_photo_folder()
        first = self.write_solid(folder, [(f"old{i}.png", SMALL) for i in range(L)])
        self.start_scenario(**SHOW, **NO_IDLE_SHOW)
        self.wait_for_derived(folder, first)
        # A show takes the imported photos into the catalogue, in the order it keeps.
        self.start_show_from_tray()
        self.sample_show(first, lambda runs: bool(runs))
        self.stop_by_the_mouse(20)

        # Copied in under another name, then renamed, as file managers and browsers do.
        staging = os.path.join(self.home, "staging")
        os.mkdir(staging)
        dropped = self.write_solid(staging, [(f"new{i}.jpg", LARGE) for i in range(L)],
                                   first_colour=L)
        for name in dropped:
            partial = os.path.join(folder, name + ".part")
            os.replace(os.path.join(staging, name), partial)
            os.rename(partial, os.path.join(folder, name))
        self.wait_for_derived(folder, dropped)
        for name, colour in dropped.items():
            self.assert_derived_photo(self.entry(folder, name), colour)

        # The next show has the new photos as a batch of their own after the old ones.
        everything = {**first, **dropped}
        self.start_show_from_tray()

        def both_batches_seen(runs):
            for run in runs:
                self.assertTrue(run <= set(first) or run <= set(dropped),
                                f"a batch mixes old and new photos: {runs}")
            return set().union(*runs) >= set(dropped) and any(run <= set(first)
                                                              for run in runs)
        self.sample_show(everything, both_batches_seen, 2 * SHOW_TIMEOUT)
        self.stop_by_the_mouse(20)

        # A removed original takes its derived photo with it.
        gone = self.entry(folder, "old0.png")
        os.remove(os.path.join(folder, "old0.png"))
        self.wait_for(lambda: not os.path.exists(gone),
                      "the removed picture's derived photo to go", IMPORT_TIMEOUT)
        self.assertEqual(self.derived(folder),
                         sorted(name for name in everything if name != "old0.png"))
        self.assertEqual(len(self.cache_entries()), len(everything) - 1)


    def test_a_picture_written_with_a_pause_is_imported_once_whole(self):
        folder = self.empty_photo_folder()
        self.wait_for_derived_after_start(folder)
        staging = os.path.join(self.home, "staging")
        os.mkdir(staging)
        # Written in two halves with a pause, as a stalled copy does: the first half is
        # never taken for a photo, the whole is.
        slow = "slow.jpg"
        slow_colour = solid_photos.PALETTE[L]
        picture_files.write_picture(os.path.join(staging, slow), slow_colour, *LARGE)
        with open(os.path.join(staging, slow), "rb") as source:
            data = source.read()
        with open(os.path.join(folder, slow), "wb") as target:
            target.write(data[:len(data) // 2])
            target.flush()
            os.fsync(target.fileno())
            paused = time.monotonic()

            def looked_at_or_long_enough():
                self.assertFalse(os.path.exists(self.entry(folder, slow)),
                                 "the half-written picture was imported")
                logged = [reason for path, reason in self.log_lines()
                          if os.path.basename(path) == slow]
                if logged:
                    self.assertEqual(logged, [TRUNCATED])
                    return True
                return time.monotonic() - paused > 6 * SETTLE_SECONDS
            self.wait_for(looked_at_or_long_enough, "the program to look at the half",
                          IMPORT_TIMEOUT)
            target.write(data[len(data) // 2:])
        self.wait_for_derived(folder, [slow])
        self.assert_derived_photo(self.entry(folder, slow), slow_colour)

    def assert_only_whole_photos(self, folder, originals):
        self.assertEqual(sorted(os.listdir(folder)), sorted(originals),
                         "something was written into the photo folder")
        for name in self.cache_entries():
            self.assertRegex(name, CACHE_ENTRY, "temporary files were left behind")
            self.assert_derived_photo(os.path.join(self.cache(), name))

    def finished_photos(self):
        """The identity of each photo in the cache: each is written whole or not at all."""
        return {name: (info.st_ino, info.st_mtime_ns) for name in self.cache_entries()
                for info in [os.stat(os.path.join(self.cache(), name))]}

    def test_a_kill_leaves_whole_photos_and_the_next_start_finishes(self):
        folder = self.empty_photo_folder()
        template = os.path.join(self.home, "large.png")
        picture_files.write_picture(template, solid_photos.PALETTE[0], 4000, 3000)
        with open(template, "rb") as file:
            data = file.read()
        originals = [f"photo{i:02d}.png" for i in range(KILL_PICTURES)]
        for name in originals:
            with open(os.path.join(folder, name), "wb") as file:
                file.write(data)
        # Old enough that none of them waits to settle.
        old = time.time() - 60
        for name in originals:
            os.utime(os.path.join(folder, name), (old, old))

        made_before = {}
        for kill in range(KILLS):
            self.start_scenario(**NO_IDLE_SHOW)
            before = len(self.cache_entries())
            self.wait_for(lambda: len(self.cache_entries()) >= before + 2,
                          "two more derived photos", IMPORT_TIMEOUT)
            os.killpg(self.norvi.pid, signal.SIGKILL)
            self.norvi.wait(timeout=20)
            done = self.derived(folder)
            self.assertLess(len(done), KILL_PICTURES,
                            "the import finished before the kill: make it longer")
            self.assert_only_whole_photos(folder, originals)
            # Photos made before this start were not made again by it.
            for name, identity in made_before.items():
                info = os.stat(os.path.join(self.cache(), name))
                self.assertEqual((info.st_ino, info.st_mtime_ns), identity,
                                 f"{name} was imported again")
            made_before = self.finished_photos()
            self.desktop.stop_programs()

        self.start_scenario(**NO_IDLE_SHOW)
        self.wait_for_derived(folder, originals)
        self.assert_only_whole_photos(folder, originals)
        self.assertEqual(self.derived(folder), sorted(originals))
        self.assertEqual(len(self.cache_entries()), KILL_PICTURES)
        for name, (inode, mtime) in made_before.items():
            info = os.stat(os.path.join(self.cache(), name))
            self.assertEqual((info.st_ino, info.st_mtime_ns), (inode, mtime),
                             f"{name} was imported again")
        self.assertEqual(self.log_lines(), [])

    def test_a_folder_outside_the_program_folder_is_left_as_it_was(self):
        folder = os.path.join(self.home, "Pictures", "holiday")
        os.makedirs(folder)
        colours = self.write_solid(folder, [(f"p{i}.jpg", LARGE) for i in range(L - 1)])
        # A BMP of the texture size, which in the program folder would be converted.
        width, height = self.texture_size()
        solid_photos.write_bmp(os.path.join(folder, "texture.bmp"), solid_photos.PALETTE[L],
                               width, height)
        colours["texture.bmp"] = solid_photos.PALETTE[L]
        self.write_users_photo_of_derived_name(folder, "taken.png")
        before = picture_files.snapshot(folder)

        self.start_scenario(**NO_IDLE_SHOW, BMPFOLDER=folder, ANGSW=1)
        self.wait_for_derived(folder, colours)
        for name, colour in colours.items():
            self.assert_derived_photo(self.entry(folder, name), colour)
        self.assertEqual(picture_files.snapshot(folder), before,
                         "a file of the folder was written, changed or removed")
        self.assertEqual(len(self.cache_entries()), len(colours))


    def test_photos_the_earlier_version_wrote_beside_pictures_go_once(self):
        """Only files with both the ".norvi.dat" name and the program's mark."""
        folder = self.empty_photo_folder()
        self.write_users_photo_of_derived_name(folder, "taken.png")
        width, height = self.texture_size()
        earlier = [derived_name("first0.png"), derived_name("gone.jpg")]
        for name in earlier:
            path = os.path.join(folder, name)
            solid_photos.write_bmp(path, solid_photos.PALETTE[L + 3], width, height)
            with open(path, "r+b") as file:
                file.seek(6)
                file.write(picture_files.MARK)
        users = picture_files.snapshot(folder)
        pictures = self.wait_for_derived_after_start(folder)
        self.wait_for(lambda: not any(os.path.exists(os.path.join(folder, name))
                                      for name in earlier),
                      "the earlier version's photos to go", IMPORT_TIMEOUT)
        after = picture_files.snapshot(folder)
        self.assertEqual({name: after[name] for name in after if name in users},
                         {name: value for name, value in users.items() if name not in earlier})
        self.assertEqual(sorted(after), sorted([*pictures, "taken.png", derived_name("taken.png")]))

    def write_users_photo_of_derived_name(self, folder, picture):
        """A picture and, under its derived photo's name, a ".dat" the program did not
        make: the user's own photo."""
        picture_files.write_picture(os.path.join(folder, picture),
                                    solid_photos.PALETTE[L + 1], *SMALL)
        solid_photos.write_bmp(os.path.join(folder, derived_name(picture)),
                               solid_photos.PALETTE[L + 2], 64, 64)

    def test_the_users_photo_under_a_derived_name_stays_and_the_log_says_why(self):
        folder = self.empty_photo_folder()
        taken = "taken.png"
        self.write_users_photo_of_derived_name(folder, taken)
        users = picture_files.snapshot(folder)
        self.wait_for_derived_after_start(folder)
        logged = self.wait_for(lambda: [reason for path, reason in self.log_lines()
                                        if os.path.basename(path) == taken],
                               "the log to name the picture whose derived name is taken",
                               IMPORT_TIMEOUT)
        self.assertEqual(logged, [NAME_TAKEN])
        after = picture_files.snapshot(folder)
        self.assertEqual({name: after.get(name) for name in users}, users)


if __name__ == "__main__":
    unittest.main()
