"""A photo library that gives no show keeps the program in the tray: the tray icon comes
whatever the library holds, and the cause is shown once, in a box that leaves the program
running; 描画スタート(D) shows it again once that box is closed, and no second box ever
stands beside it. A library unplugged while the program runs is waited for: the photos of
it in the cache and its index stay, and shows resume once it is back, without a restart.

The program runs as the user, as in test_library.py. A box that should not be there is
looked for at the moment something later did come (the next box, the close of a box, a
photo of the show): a box that came before is still open then.
"""

import hashlib
import os
import time
import unittest

import picture_files
import solid_photos
from library_causes import INIT_FAILED, TITLE, missing, no_pictures, none_readable, too_few
from scenario import QUIT, START
from test_bad_photos import shown_alerts
from test_import import (IMPORT_TIMEOUT, L, NO_IDLE_SHOW, SHOW, SHOW_TIMEOUT, SHOWN_SHARE, SMALL,
                         TRUNCATED)
from test_library import NEVER_SHOWN, STARTUP_TIMEOUT, LibraryCase
from test_show import ASK_QUIT

# Bytes under a picture's name that no decoder takes for a picture.
GARBAGE = b"these bytes are not a picture\n" * 64
# The folder watch or a look every few seconds finds a library gone, on a busy machine.
GONE_TIMEOUT = 60.0
# Where the program keeps a library's index: one file per library.
INDEX_FOLDER = ("norvi", "libraries")
INDEX_SUFFIX = ".index"
# The index is written once the search is over, by the time the photos are imported.
INDEX_TIMEOUT = 20.0
# How long one 描画スタート(D) is given to bring the show once the library is back.
RESUME_TRY = 10.0


def file_digests(folder, keep):
    """The digest of each file of `folder` whose name `keep` accepts, by name."""
    try:
        names = [name for name in os.listdir(folder) if keep(name)]
    except FileNotFoundError:
        return {}
    digests = {}
    for name in names:
        with open(os.path.join(folder, name), "rb") as file:
            digests[name] = hashlib.sha256(file.read()).hexdigest()
    return digests


def cut_short_jpeg(scratch):
    """The first half of a JPEG: a picture that ends early. Written in `scratch`."""
    path = os.path.join(scratch, "whole.jpg")
    picture_files.write_picture(path, solid_photos.PALETTE[-2], *SMALL)
    with open(path, "rb") as file:
        data = file.read()
    os.remove(path)
    return data[:len(data) // 2]


class LibraryFailures(LibraryCase):
    # --- where the program keeps things ----------------------------------------------------

    @property
    def log_path(self):
        """import.log as the program names it: in the program folder, by its real path."""
        return os.path.join(os.path.realpath(self.folder.path), "import.log")

    def log_lines(self):
        """import.log's lines: (path relative to the library, reason)."""
        try:
            with open(self.log_path, encoding="utf-8") as log:
                fields = [line.rstrip("\n").split("\t") for line in log if line.strip()]
        except FileNotFoundError:
            return []
        return [(os.path.relpath(path, self.library), reason) for _, path, reason in fields]

    def cache_digests(self):
        folder = os.path.join(self.user_env["XDG_CACHE_HOME"], "norvi", "photos")
        return file_digests(folder, lambda name: name.endswith(".dat"))

    def index_sizes(self):
        folder = os.path.join(self.user_env["XDG_CACHE_HOME"], *INDEX_FOLDER)
        try:
            return {name: os.path.getsize(os.path.join(folder, name))
                    for name in os.listdir(folder) if name.endswith(INDEX_SUFFIX)}
        except FileNotFoundError:
            return {}

    # --- the run ---------------------------------------------------------------------------

    def start_in_tray_on(self, bmpfolder):
        """Starts the program on `bmpfolder` and waits for its tray icon, which comes
        whatever the library holds (a box may come first)."""
        self.settings = {**self.SETTINGS, **SHOW, **NO_IDLE_SHOW, "BMPFOLDER": bmpfolder}
        self.folder.set_settings(**{**self.TRAY_START, **self.settings})
        self.norvi = self.start_norvi()
        self._memo = None

        def in_tray():
            for box in self.boxes():
                self.assertFalse(box.text.startswith(INIT_FAILED),
                                 f"the start fails for the library: {box.text!r}")
            return self.desktop.tray_icons(self.norvi)
        self.wait_for(in_tray, "the tray icon", STARTUP_TIMEOUT)

    def boxes(self):
        self.assert_still_running(self.norvi)
        return shown_alerts(self.norvi.pid)

    def assert_no_box(self, when):
        texts = [box.text for box in self.boxes()]
        self.assertEqual(texts, [], f"a box is open {when}")

    def the_one_box(self, cause, when, timeout):
        """Waits for a box of the program and returns it: the only one it shows, titled
        as the program, with the words of `cause`, and no show meanwhile."""
        boxes = self.wait_for(self.boxes, f"a box {when}", timeout)
        texts = [box.text for box in boxes]
        self.assertEqual(len(boxes), 1, f"not one box {when}: {texts}")
        box = boxes[0]
        self.assertEqual(box.caption, TITLE, box.text)
        problems = cause.problems(box.text)
        self.assertEqual(problems, [], f"the box {when} says {box.text!r}")
        self.assertIsNone(self.display_window(), f"a show is on with the box {when}")
        return box

    def close(self, box):
        """Presses OK (without input, which would count as the user's) and waits until
        the box has gone; the program runs on in the tray."""
        box.press("OK")
        self.wait_for(box.gone, f"the box {box.text!r} to close", 20)
        self.assert_still_running(self.norvi)
        self.desktop.tray_icon(self.norvi)

    def told_once_and_again(self, cause, timeout=IMPORT_TIMEOUT):
        """The cause is shown in one box; 描画スタート(D) while it is open brings no second
        box and no show, and once it is closed brings the same words again."""
        first = self.the_one_box(cause, "for the library", timeout)
        self.choose_from_tray(START)
        self.close(first)
        self.assert_no_box("after 描画スタート(D) with the box open, and its close")
        self.choose_from_tray(START)
        again = self.the_one_box(cause, "after 描画スタート(D)", SHOW_TIMEOUT)
        self.assertEqual(again.text, first.text)
        self.close(again)
        return first

    def quit(self):
        self.choose_from_tray(QUIT)
        self.expect_message(self.norvi, ASK_QUIT, answer="はい")
        self.assertEqual(self.desktop.wait_for_exit(self.norvi), 0,
                         self.desktop.program_log(self.norvi)[-3000:])

    def show_until_seen(self, colours, why):
        """Chooses 描画スタート(D) until a show comes (the program may still be reading the
        library), fails at any box, and waits until every colour of `colours` has been
        on screen in it."""
        next_try = time.monotonic()

        def show_comes():
            nonlocal next_try
            if self.showing():
                return True
            if time.monotonic() >= next_try:
                # The last try's time is up: ask again.
                self.choose_from_tray(START)
                next_try = time.monotonic() + RESUME_TRY
                return False
            self.assert_no_box(why)
            return False
        self.wait_for(show_comes, f"a show {why}", 2 * SHOW_TIMEOUT)
        seen = set()

        def all_seen():
            self.assert_no_box(f"in the show {why}")
            window = self.display_window()
            box = window and self.desktop.x.geometry(window)
            if not box:
                return False
            areas = solid_photos.colour_areas(self.desktop.x.pixels(box), colours)
            least = SHOWN_SHARE * box.width * box.height
            seen.update(name for name, area in areas.items() if area >= least)
            return seen >= set(colours)
        try:
            self.wait_for(all_seen, f"every photo in the show {why}", 2 * SHOW_TIMEOUT)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; not seen: {sorted(set(colours) - seen)}") from None
        self.stop_by_the_mouse(20)

    # --- the tests -------------------------------------------------------------------------

    def test_each_cause_of_no_show_is_told_once_and_the_program_stays(self):
        good = {f"2023/07 Kyoto/photo{i}.jpg": solid_photos.PALETTE[i] for i in range(L - 1)}
        unreadable = {"2023/a.jpg": GARBAGE, "2023/07 Kyoto/b.png": GARBAGE,
                      "old/scans/c.gif": GARBAGE}
        cut = cut_short_jpeg(self.desktop.root)
        # name: what the library holds (None: there is none), how BMPFOLDER names it, the
        # cause shown, the pictures that import.log names (with the reason, when it is
        # known) and how many photos the cache holds then.
        cases = {
            "missing": (None, "{root}", missing, {}, 0),
            # Only what is never searched, and a file that is no picture by its name.
            "no pictures": ({"notes.txt": GARBAGE, ".thumbnails/large.png": NEVER_SHOWN,
                             "2023/@eaDir/photo0.jpg": NEVER_SHOWN},
                            "~/Pictures", no_pictures, {}, 0),
            "none readable": (unreadable, "{root}",
                              lambda root: none_readable(root, 3, self.log_path),
                              dict.fromkeys(unreadable), 0),
            "too few": ({**good, "2023/cut.jpg": cut}, "~/Pictures",
                        lambda root: too_few(root, L - 1, L, 1, self.log_path),
                        {"2023/cut.jpg": TRUNCATED}, L - 1),
        }
        for name, (holds, bmpfolder, cause, logged, cached) in cases.items():
            with self.subTest(cause=name):
                self.stop_programs()
                self.new_user()
                self.library = root = os.path.join(self.home, "Pictures")
                if holds is not None:
                    os.makedirs(os.path.join(root, "2024", "empty"))
                    self.plant(holds)
                self.start_in_tray_on(bmpfolder.format(root=root))
                self.told_once_and_again(cause(root))
                lines = self.log_lines()
                self.assertEqual(sorted(path for path, _ in lines), sorted(logged),
                                 "import.log does not name the pictures that cannot be used")
                for path, reason in lines:
                    self.assertEqual(reason, logged[path] or reason, path)
                    self.assertTrue(reason, f"import.log gives no reason for {path}")
                self.assertEqual(len(self.cache_digests()), cached)
                self.quit()

    def test_an_unplugged_library_is_waited_for_and_shows_again_once_back(self):
        colours = {f"{folder}/photo{i}.jpg": solid_photos.PALETTE[i]
                   for i, folder in enumerate(["2023", "2023/07 Kyoto", "2024"] * 2)}
        self.assertEqual(len(colours), L)
        self.plant(colours)
        self.start_in_tray_on(self.library)

        def imported():
            self.assert_no_box("while the library is imported")
            return len(self.cache_digests()) >= L
        self.wait_for(imported, "the photos in the cache", IMPORT_TIMEOUT)
        cache = self.cache_digests()
        # Written after the search that found the photos; a missing index is reported at the
        # end, once the rest has been checked.
        try:
            index = self.wait_for(self.index_sizes, "the library's index", INDEX_TIMEOUT)
        except AssertionError:
            index = {}

        away = self.library + " (unplugged)"
        os.rename(self.library, away)
        self.told_once_and_again(missing(self.library), GONE_TIMEOUT)
        self.assertEqual(self.cache_digests(), cache, "the cache changed without the library")
        kept = self.index_sizes()
        self.assertEqual(sorted(kept), sorted(index), "the library's index went")
        # A rewrite may date the index anew, but an index that forgot the library is
        # smaller.
        for name, size in index.items():
            self.assertGreaterEqual(kept[name], size, f"the index {name} shrank")

        # Back before 描画スタート(D) is chosen: a box at that point would report a cause that no
        # longer applies.
        os.rename(away, self.library)
        self.show_until_seen(colours, "once the library is back")
        self.assertEqual(self.cache_digests(), cache,
                         "the photos were imported again or dropped")
        self.quit()
        self.assertTrue(index, "no index of the library was written")


if __name__ == "__main__":
    unittest.main()
