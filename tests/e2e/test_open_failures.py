"""The help and about pages from the tray menu when they cannot be opened: a box says why,
and the about page the program folder ships is what the blog item opens."""

import os
import re

import accessibility
from accessibility import GLib, Role, State
from desktop import wait_until
from norvi_case import NorviTestCase

HELP = "ヘルプ(&H)"
OPEN_HELP = "ヘルプを開く(&H)"
BLOG = "作者のブログを開く(&B)"
NO_XDG_OPEN = "xdg-open が見つかりません（xdg-utils をインストールしてください）。"
NO_PROGRAM_FOR_HELP = "開くためのプログラムがありません：Help/Help.htm"
# Seconds instead of minutes, and no show starts by itself within a test.
QUIET = {"KEISUU": 1000, "TIME1": 600, "TIME2": 600}
TOP_LISTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                         "CMakeLists.txt")


def project_version():
    with open(TOP_LISTS, encoding="utf-8") as lists:
        return re.search(r"project\(\w+ VERSION ([0-9.]+)", lists.read()).group(1)


def children(pid):
    """The live child processes of `pid` (a child that ended but was not collected yet
    still counts)."""
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/children") as listing:
                found += listing.read().split()
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return found


def showing_boxes(pid):
    """The texts of all message boxes the process shows, focused or not."""
    application = accessibility._application(pid)
    texts = []
    for window in accessibility._children(application) if application else []:
        try:
            if (window.get_role() == Role.ALERT
                    and window.get_state_set().contains(State.SHOWING)):
                texts.append(accessibility.MessageBox(window).text)
        except GLib.Error:
            continue  # a box that closed while it was read
    return texts


class OpenFailuresTest(NorviTestCase):
    def start_with_path(self, path):
        """Starts norvi in the tray with PATH for it and its scripts set to `path`."""
        self.user_env["PATH"] = path
        return self.start_in_tray(**QUIET)

    def choose_in_help(self, norvi, text):
        """Opens the help submenu as a person does, by pointing at it, and clicks `text`."""
        menu = self.desktop.open_tray_menu(norvi)
        with accessibility.MenuWatch(norvi.pid) as watch:
            self.desktop.x.move_pointer(*menu.item_center(HELP))
            submenu = self.desktop._wait(
                lambda: (m := watch.menu()) is not None and BLOG.replace("&", "") in
                [t.replace("&", "") for t in m.texts()] and m,
                "the help submenu", 10)
        self.desktop.choose(submenu, text)

    def fake_bin(self):
        folder = os.path.join(self.home, "bin")
        os.makedirs(folder, exist_ok=True)
        return folder

    def path_without_xdg_open(self):
        """A folder holding every program of the harness's PATH but xdg-open, as a machine
        without xdg-utils has."""
        folder = os.path.join(self.home, "bin-without-xdg-open")
        os.makedirs(folder)
        for directory in os.environ.get("PATH", "/usr/bin:/bin").split(":"):
            if not os.path.isdir(directory):
                continue
            for name in os.listdir(directory):
                link = os.path.join(folder, name)
                if name != "xdg-open" and not os.path.lexists(link):
                    os.symlink(os.path.join(directory, name), link)
        return folder

    def test_without_xdg_open_both_pages_say_what_is_missing(self):
        norvi = self.start_with_path(self.path_without_xdg_open())
        for item in (OPEN_HELP, BLOG):
            with self.subTest(item):
                self.choose_in_help(norvi, item)
                self.expect_message(norvi, NO_XDG_OPEN)
        self.assert_still_running(norvi)

    def test_blog_item_opens_the_shipped_about_page(self):
        bin_folder = self.fake_bin()
        opened = os.path.join(self.home, "opened.txt")
        # Records what it is asked to open; the about page opens, anything else finds no
        # program for it.
        fake = os.path.join(bin_folder, "xdg-open")
        with open(fake, "w", encoding="utf-8") as script:
            script.write("#!/bin/sh\n"
                         f"printf '%s\\n' \"$1\" >> '{opened}'\n"
                         "case $1 in */Help/About.htm) exit 0 ;; esac\n"
                         "exit 3\n")
        os.chmod(fake, 0o755)
        norvi = self.start_with_path(f"{bin_folder}:{os.environ.get('PATH', '/usr/bin:/bin')}")

        self.choose_in_help(norvi, BLOG)
        wait_until(lambda: os.path.exists(opened), "the blog item to call xdg-open")
        with open(opened, encoding="utf-8") as record:
            arguments = record.read().splitlines()
        about = os.path.join(self.folder.path, "Help", "About.htm")
        self.assertEqual([os.path.realpath(a) for a in arguments], [os.path.realpath(about)])
        with open(about, encoding="utf-8") as page:
            self.assertIn(project_version(), page.read())

        # The script's end has been taken in once norvi has collected it. Then a failing
        # help page gives a box: it must be the only one, so the about page gave none.
        wait_until(lambda: not children(norvi.pid), "norvi to collect the script's end")
        self.choose_in_help(norvi, OPEN_HELP)
        box = self.desktop.wait_for_message(norvi)
        self.assertEqual(box.text, NO_PROGRAM_FOR_HELP)
        self.assertEqual(showing_boxes(norvi.pid), [NO_PROGRAM_FOR_HELP])
        self.desktop.answer(box, "OK")
        self.assert_still_running(norvi)
