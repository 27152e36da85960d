"""A photo library: an absolute or "~/" BMPFOLDER is searched at every depth, its pictures
imported into the user's cache, and nothing at all is written into it. Hidden folders and
the folders a NAS box leaves (@eaDir) are not searched, a link back to the library's root
ends the search there, and a subfolder the user may not write shows like any other.

The show belongs to the user and runs as that user (an unprivileged account when the tests
run as root, because root reads and writes whatever the permissions say). The library is the
user's own, so that only the program's care keeps it unchanged, except for a read-only part
that the planter (root) owns. Every picture is one solid colour of its own (see
solid_photos.py), so a screenshot of the show names the pictures it shows.
"""

import hashlib
import os
import pwd
import re
import stat
import time
import unittest

import picture_files
import solid_photos
from desktop import give_to
from norvi_case import AsNormalUser
from scenario import QUIT, START, ScenarioCase
from test_import import IMPORT_TIMEOUT, L, NO_IDLE_SHOW, SHOW, SHOW_TIMEOUT, SHOWN_SHARE, SMALL
from test_shared_folder import real_uid
from test_show import ASK_QUIT

# Where the imported photos go: one entry per picture, named by a digest.
CACHE_PHOTOS = ("norvi", "photos")
CACHE_ENTRY = re.compile(r"[0-9a-f]{64}\.dat")
# The colour of pictures in folders that are not searched: it must never be on screen.
NEVER_SHOWN = solid_photos.PALETTE[-1]
# Pictures and folders are dated well before the run, so that the import need not wait
# for them to settle and a change of any time stands out.
PLANTED_AGO = 3600
# A start under sanitizers on a busy machine.
STARTUP_TIMEOUT = 60.0
# Two batches of L: every photo is seen once both have been shown.
SHOWN_PHOTOS = 2 * L


def library_listing(root):
    """Every file, folder and link under `root`, the root included, by relative path: its
    kind, permissions, owner, size, modification and change times, and its contents (a
    file's digest, a link's target). Links are not followed."""
    listing = {}
    for parent, folders, files in os.walk(root):
        for name in [".", *folders, *files]:
            path = os.path.normpath(os.path.join(parent, name))
            info = os.lstat(path)
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as file:
                    contents = hashlib.sha256(file.read()).hexdigest()
            elif stat.S_ISLNK(info.st_mode):
                contents = os.readlink(path)
            else:
                contents = None
            size = 0 if stat.S_ISDIR(info.st_mode) else info.st_size
            listing[os.path.relpath(path, root)] = (
                stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode), info.st_uid,
                info.st_gid, size, info.st_mtime_ns, info.st_ctime_ns, contents)
    return listing


def listing_changes(before, after):
    """What differs between two listings, for a failure message."""
    changes = [f"gone: {path}" for path in sorted(set(before) - set(after))]
    changes += [f"new: {path}" for path in sorted(set(after) - set(before))]
    changes += [f"changed: {path} {before[path]} -> {after[path]}"
                for path in sorted(set(before) & set(after)) if before[path] != after[path]]
    return changes


def make_writable(top):
    for parent, _, _ in os.walk(top):
        os.chmod(parent, 0o755)


class LibraryCase(AsNormalUser, ScenarioCase):
    """The library and the run of the program on it, as the user; the tests are in the
    classes built on it."""

    def setUp(self):
        super().setUp()
        self.library = os.path.join(self.home, "Pictures")

    # --- the library ---------------------------------------------------------------------

    def plant(self, pictures, links=None, read_only=()):
        """Makes the library with `pictures` (relative path -> colour, or the bytes of a
        file under a picture's name) and `links` (relative path -> target), the user's but
        for the `read_only` folders (relative paths, each with all below it): those stay
        this process's user's, folders 0555 and pictures 0444. Dates everything well
        back."""
        for relative, colour in pictures.items():
            path = os.path.join(self.library, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if isinstance(colour, bytes):
                with open(path, "wb") as file:
                    file.write(colour)
            else:
                picture_files.write_picture(path, colour, *SMALL)
        for relative, target in (links or {}).items():
            os.symlink(target, os.path.join(self.library, relative))
        if self.program_user is not None:
            give_to(self.library, self.program_user)
        for top in read_only:
            give_to(os.path.join(self.library, top), pwd.getpwuid(os.geteuid()).pw_name)
            # Writable again afterwards, so that a run as a user can remove the folders.
            self.addCleanup(make_writable, os.path.join(self.library, top))
        # Bottom up: a folder's mode and time are set once nothing more changes in it.
        for parent, folders, files in os.walk(self.library, topdown=False):
            relative = os.path.relpath(parent, self.library)
            locked = any(relative == top or relative.startswith(top + os.sep)
                         for top in read_only)
            old = time.time() - PLANTED_AGO
            for name in files:
                os.chmod(os.path.join(parent, name), 0o444 if locked else 0o644)
                os.utime(os.path.join(parent, name), (old, old))
            os.chmod(parent, 0o555 if locked else 0o755)
            os.utime(parent, (old, old))

    def cache_entries(self):
        folder = os.path.join(self.user_env["XDG_CACHE_HOME"], *CACHE_PHOTOS)
        try:
            names = os.listdir(folder)
        except FileNotFoundError:
            return []
        return [name for name in names if CACHE_ENTRY.fullmatch(name)]

    def assert_library_as_it_was(self, before, when):
        after = library_listing(self.library)
        changes = listing_changes(before, after)
        self.assertEqual(changes, [], f"the library changed {when}")

    # --- the run -------------------------------------------------------------------------

    def start_on(self, bmpfolder):
        """Starts the program on the library and waits for its tray icon; a start that
        finds too few pictures says so in a box instead, which fails the test with its
        words."""
        self.settings = {**self.SETTINGS, **SHOW, **NO_IDLE_SHOW, "BMPFOLDER": bmpfolder}
        self.folder.set_settings(**{**self.TRAY_START, **self.settings})
        self.norvi = self.start_norvi()
        self._memo = None

        def in_tray():
            self.assert_still_running(self.norvi)
            box = self.desktop.active_message(self.norvi)
            if box is not None:
                self.fail(f"the program says {box.text!r} instead of going to the tray "
                          f"with the library's pictures")
            return self.desktop.tray_icons(self.norvi)
        self.wait_for(in_tray, "the tray icon", STARTUP_TIMEOUT)

    def show_library(self, colours, bmpfolder):
        """Starts the program on the library as the user, waits until it has imported
        every picture of `colours` (and no more), shows them and ends the program by the
        tray menu; fails should the show come without any of them, or with the colour of
        the pictures that are not searched, or should the library change."""
        before = library_listing(self.library)
        self.start_on(bmpfolder)
        self.assertEqual(real_uid(self.norvi.pid), self.account.pw_uid,
                         "the program does not run as the user")

        def imported():
            self.assert_still_running(self.norvi)
            box = self.desktop.active_message(self.norvi)
            if box is not None:
                self.fail(f"the program showed a message box: {box.text}")
            return len(self.cache_entries()) >= len(colours)
        try:
            self.wait_for(imported, "every picture to be imported", IMPORT_TIMEOUT)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; {len(self.cache_entries())} of "
                                 f"{len(colours)} in the cache:\n"
                                 f"{self.desktop.program_log(self.norvi)[-3000:]}") from None
        self.assert_library_as_it_was(before, "during the import")

        self.choose_from_tray(START)
        self.wait_for_show(SHOW_TIMEOUT)
        watched = {**colours, "never shown": NEVER_SHOWN}
        seen = set()

        def all_seen():
            self.assert_still_running(self.norvi)
            window = self.display_window()
            box = window and self.desktop.x.geometry(window)
            if not box:
                return False
            areas = solid_photos.colour_areas(self.desktop.x.pixels(box), watched)
            least = SHOWN_SHARE * box.width * box.height
            self.assertLess(areas.pop("never shown"), least,
                            "a picture of a folder that is not searched is shown")
            seen.update(name for name, area in areas.items() if area >= least)
            return seen >= set(colours)
        try:
            self.wait_for(all_seen, "every picture to be shown", 2 * SHOW_TIMEOUT)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; not seen: {sorted(set(colours) - seen)}") from None
        self.assertEqual(len(self.cache_entries()), len(colours),
                         "pictures outside the searched folders were imported")

        self.stop_by_the_mouse(20)
        self.choose_from_tray(QUIT)
        self.expect_message(self.norvi, ASK_QUIT, answer="はい")
        self.assertEqual(self.desktop.wait_for_exit(self.norvi), 0,
                         self.desktop.program_log(self.norvi)[-3000:])
        self.assert_library_as_it_was(before, "by the run")


class PhotoLibrary(LibraryCase):
    def test_pictures_at_every_depth_show_and_hidden_and_junk_folders_never(self):
        palette = iter(solid_photos.PALETTE)
        shown = {}
        for folder in ("", "2023", "2023/07 Kyoto", "2023/07 Kyoto/day 2"):
            for i, extension in enumerate(("jpg", "png", "JPG")):
                shown[os.path.join(folder, f"photo{i}.{extension}")] = next(palette)
        self.assertEqual(len(shown), SHOWN_PHOTOS)
        hidden = {".thumbnails/large.png": NEVER_SHOWN, "2023/@eaDir/photo0.jpg": NEVER_SHOWN,
                  "2023/07 Kyoto/.hidden/secret.jpg": NEVER_SHOWN}
        # A link that leads back to the root: followed, it would find every picture again
        # under other names, without end.
        self.plant({**shown, **hidden}, links={"2023/07 Kyoto/day 2/back": "../../.."})

        self.show_library(shown, self.library)

    def test_a_read_only_subfolder_shows_too(self):
        palette = iter(solid_photos.PALETTE)
        shown = {}
        for folder in ("mine", "from the family", "from the family/2022"):
            for i in range(SHOWN_PHOTOS // 3):
                shown[os.path.join(folder, f"photo{i}.jpg")] = next(palette)
        self.plant(shown, read_only=["from the family"])
        locked = os.stat(os.path.join(self.library, "from the family"))
        self.assertEqual((stat.S_IMODE(locked.st_mode), locked.st_uid), (0o555, os.geteuid()))

        self.show_library(shown, "~/Pictures")


if __name__ == "__main__":
    unittest.main()
