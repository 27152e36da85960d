"""A photo folder shared with others: in a folder anyone may add files to (sticky, as
/tmp), another user has planted a link "_.bmp" to a file of the user's, and a pipe among
the scrambled photos. The user's show, run as that user, reads the photos without writing
beside them: the user's file keeps its bytes, the link and the folder stay as they were,
and the pipe costs only itself while the show goes on.

Root reads and writes whatever the permissions say. So when the tests run as root, the
show runs as an unprivileged account (made on first use) and root plants the files;
run as a user, that user plants too.
"""

import hashlib
import os
import stat
import tempfile
import unittest

import solid_photos
from broken_photos import bmp24, scrambled
from desktop import give_to
from norvi_case import AsNormalUser, NorviTestCase
from show_view import START, ShowWindows, memo_lines
from test_bad_photos import (DISPLAY_SIZE, DRAWING, PHOTO_SIDE, POINTER_SPOTS, QUICK_SHOW,
                             SHOW_TIMEOUT, TEXTURE_FAILED, TEXTURES, named, shown_alerts)
from test_show import ASK_QUIT, QUIT

LINK = "_.bmp"
PIPE = "a.dat"
USERS_FILE = ".bashrc"
USERS_LINES = b"# the user's own shell settings\nexport EDITOR=nano\n"
# Eleven photos and the pipe make two batches: the pipe is in one of them.
GOOD_PHOTOS = 11


def folder_state(folder):
    """Every entry of the folder: its owner, permissions, kind and contents (a file's
    digest, a link's target)."""
    state = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        info = os.lstat(path)
        if stat.S_ISLNK(info.st_mode):
            what = ("link", os.readlink(path))
        elif stat.S_ISFIFO(info.st_mode):
            what = ("pipe",)
        else:
            with open(path, "rb") as file:
                what = ("file", hashlib.sha256(file.read()).hexdigest())
        state[name] = (info.st_uid, stat.S_IMODE(info.st_mode), *what)
    return state


def file_state(path):
    """The file's inode, owner, permissions and bytes."""
    info = os.lstat(path)
    with open(path, "rb") as file:
        return info.st_ino, info.st_uid, stat.S_IMODE(info.st_mode), file.read()


def real_uid(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("Uid:"):
                return int(line.split()[1])
    raise AssertionError(f"no user id for process {pid}")


class SharedFolderTest(AsNormalUser, NorviTestCase):
    def write_users_file(self):
        """A file of the user's in the user's home, which the user may write."""
        path = os.path.join(self.home, USERS_FILE)
        with open(path, "wb") as file:
            file.write(USERS_LINES)
        os.chmod(path, 0o644)
        if self.program_user is not None:
            give_to(path, self.program_user)
        return path

    def plant_shared_folder(self, target):
        """The shared folder, made by this process's user with the good photos in the
        scrambled form, a pipe among them and a link named as the restored copy once was,
        to `target`; returns the folder and the colour of each photo.

        The folder is the planter's, as /tmp is root's: a link its owner made would be
        followed even where the kernel keeps others' links in sticky folders from being
        followed (fs.protected_symlinks)."""
        folder = tempfile.mkdtemp(prefix="shared-", dir=self.desktop.root)
        os.chmod(folder, 0o1777)
        colours = {}
        for i, colour in enumerate(solid_photos.PALETTE[:GOOD_PHOTOS]):
            name = f"solid{i:02}.dat"
            with open(os.path.join(folder, name), "wb") as file:
                file.write(scrambled(bmp24(PHOTO_SIDE, PHOTO_SIDE, colour)))
            os.chmod(os.path.join(folder, name), 0o644)
            colours[name] = colour
        os.mkfifo(os.path.join(folder, PIPE), 0o644)
        os.symlink(target, os.path.join(folder, LINK))
        return folder, colours

    def colour_areas(self, windows, colours):
        """How much of the display window shows each photo's colour now (None while the
        window is not on the screen)."""
        display = windows.display()
        if display is None:
            return None
        return solid_photos.colour_areas(self.desktop.x.pixels(display[1]), colours)

    def test_a_planted_link_and_pipe_cost_the_user_nothing_and_the_show_goes_on(self):
        users_file = self.write_users_file()
        users_file_before = file_state(users_file)
        # Writable by the user, so that only the program's own care keeps it unchanged.
        self.assertEqual(users_file_before[1], self.account.pw_uid)
        shared, colours = self.plant_shared_folder(users_file)
        folder_before = folder_state(shared)

        # The program's own photo folder (a plain name, here through a link to the shared
        # folder), whose ".dat" photos are shown as they are: an absolute BMPFOLDER is a
        # library of pictures, without ".dat" photos.
        os.symlink(shared, os.path.join(self.folder.path, "shared"))
        norvi = self.start_in_tray(**QUICK_SHOW, **TEXTURES, BMPFOLDER="shared")
        self.assertEqual(real_uid(norvi.pid), self.account.pw_uid,
                         "the program does not run as the user")
        windows = ShowWindows(self.desktop, norvi, DISPLAY_SIZE)

        def untouched():
            """Checked at every look: a write through the link would be seen at once."""
            now = file_state(users_file)
            if now != users_file_before:
                raise AssertionError(f"the user's file was written: (inode, owner, mode) "
                                     f"{now[:3]} (were {users_file_before[:3]}), "
                                     f"{len(now[3])} bytes starting {now[3][:24]!r}")
            self.assertEqual(folder_state(shared), folder_before, "the shared folder changed")

        def running():
            untouched()
            if norvi.poll() is not None:
                raise AssertionError(f"norvi ended ({norvi.returncode}):\n"
                                     f"{self.desktop.program_log(norvi)}")

        menu = self.desktop.open_tray_menu(norvi)
        self.desktop.choose(menu, START)

        # The pipe is read without waiting for a writer: it is reported in a notice and
        # named in the info panel (whose lines scroll, so each line is kept once seen).
        lines = set()

        def pipe_told():
            running()
            lines.update(memo_lines(norvi.pid) or [])
            notices = [box for box in shown_alerts(norvi.pid) if box.text == TEXTURE_FAILED]
            return notices and named(PIPE) in lines and DRAWING in lines and notices[0]
        try:
            notice = self.desktop._wait(pipe_told, "the pipe to be told", SHOW_TIMEOUT)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; info panel lines seen: {sorted(lines)}") from None

        # The show goes on past it: the good photos glide on the display window.
        first = self.desktop._wait(lambda: running() or self.colour_areas(windows, colours),
                                   "the display window", SHOW_TIMEOUT)
        least = 0.005 * DISPLAY_SIZE[0] * DISPLAY_SIZE[1]

        def moved():
            running()
            now = self.colour_areas(windows, colours)
            return (now is not None and now != first
                    and any(area >= least for area in now.values()))
        self.desktop._wait(moved, "the show's photos to move on", SHOW_TIMEOUT)

        # And it still answers: the notice closes, input stops the show, and the program
        # ends when asked.
        notice.press("OK")
        self.desktop._wait(lambda: running() or notice.gone(), "the notice to close",
                           SHOW_TIMEOUT)
        spots = iter(POINTER_SPOTS * 1000)

        def stopped():
            running()
            self.desktop.x.move_pointer(*next(spots))
            return windows.display() is None
        self.desktop._wait(stopped, "the mouse to stop the show", SHOW_TIMEOUT)
        menu = self.desktop.open_tray_menu(norvi)
        self.desktop.choose(menu, QUIT)
        self.expect_message(norvi, ASK_QUIT, answer="はい")
        self.assertEqual(self.desktop.wait_for_exit(norvi), 0)

        # The link is still the planter's and points where it did, the pipe is a pipe,
        # and the folder holds nothing new.
        untouched()


if __name__ == "__main__":
    unittest.main()
