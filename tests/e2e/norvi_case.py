"""The fixture of the end-to-end tests: a desktop per test class, and per test a fresh
program folder with its own HOME and XDG folders."""

import errno
import fcntl
import os
import pwd
import re
import tempfile
import time
import unittest

from desktop import DEFAULT_TIMEOUT, Desktop, give_to, system_user
from program_folder import ProgramFolder

LOCK_NAME = "4D9FCF64-25B6-4bf8-AD86-79CA254ACF3A.lock"
SHORTCUT = "Norvi_5EDC6A5E-377E-41ed-A932-F66A7B883963.desktop"
# The scene's placement, which the placement keys change and the exit writes back.
SCENE_KEYS = ("KAKUDO", "DZ", "DY")
# The photo that a batch build decodes into, beside the stored ones.
TEMPORARY_PHOTO = "_.bmp"
# Sanitizer reports in a program's output are failures even when the test passed.
SANITIZER_REPORT = re.compile(r"ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer")


def program_dir():
    path = os.environ.get("NORVI_PROGRAM_DIR")
    if not path:
        raise unittest.SkipTest("NORVI_PROGRAM_DIR names no built program folder")
    return path


class NorviTestCase(unittest.TestCase):
    """One desktop for the class; each test gets a fresh program folder, HOME and XDG
    folders, and its programs are ended after it."""

    # Settings of a quiet start: no first-run questions, straight into the tray.
    TRAY_START = {"FIRST": 0}
    # The user the programs run as (None: this process's user): it owns the folders that
    # `new_user` makes and the desktop's session bus.
    program_user = None

    @classmethod
    def setUpClass(cls):
        cls.program_dir = program_dir()
        cls.desktop = cls.enterClassContext(Desktop(bus_user=cls.program_user))

    def setUp(self):
        self.addCleanup(self.stop_programs)
        self.new_user()

    def new_user(self):
        """A fresh program folder, HOME and XDG folders for the programs started next."""
        root = tempfile.mkdtemp(prefix="test-", dir=self.desktop.root)
        self.user_env = self.desktop.user_folders(root)
        self.home = self.user_env["HOME"]
        self.config_home = self.user_env["XDG_CONFIG_HOME"]
        self.runtime_dir = self.user_env["XDG_RUNTIME_DIR"]
        self.folder = ProgramFolder(self.program_dir, root)
        if self.program_user is not None:
            give_to(root, self.program_user)

    def stop_programs(self):
        for name, text in self.desktop.stop_programs().items():
            match = SANITIZER_REPORT.search(text)
            if match:
                self.fail(f"{name} reports: {text[match.start():match.start() + 3000]}")

    # --- the user's folders -------------------------------------------------------------

    @property
    def autostart_shortcut(self):
        return os.path.join(self.config_home, "autostart", SHORTCUT)

    @property
    def desktop_shortcut(self):
        return os.path.join(self.home, "Desktop", SHORTCUT)

    def lock_is_held(self):
        """Whether some process holds the single-instance lock (tried, never kept)."""
        path = os.path.join(self.runtime_dir, LOCK_NAME)
        try:
            fd = os.open(path, os.O_RDWR)
        except FileNotFoundError:
            return False
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError as error:
            if error.errno != errno.EWOULDBLOCK:
                raise
            return True
        else:
            fcntl.flock(fd, fcntl.LOCK_UN)
            return False
        finally:
            os.close(fd)

    # --- driving the program ------------------------------------------------------------

    def start_norvi(self):
        # Started from elsewhere: the program folder is where the program file is.
        return self.start(self.folder.norvi)

    def start(self, program):
        return self.desktop.start(program, cwd=self.home, env=self.user_env,
                                  user=self.program_user)

    def start_in_tray(self, **settings):
        """Starts norvi without the first-run questions and waits for its tray icon."""
        self.folder.set_settings(**{**self.TRAY_START, **settings})
        norvi = self.start_norvi()
        self.desktop.tray_icon(norvi)
        return norvi

    def expect_message(self, process, text, caption=None, answer="OK"):
        """Waits for the next message box, checks it and answers it."""
        box = self.desktop.wait_for_message(process)
        self.assertEqual(box.text, text)
        if caption is not None:
            self.assertEqual(box.caption, caption)
        self.desktop.answer(box, answer)
        return box

    def wait_for_placement_capture(self, process, expected=None):
        """Waits until the program has taken the window placements that its exit writes
        back (until then it writes nothing back), or with `expected` (some of the keys)
        until the placements it took hold those values; returns them."""
        def taken():
            if process.poll() is not None:
                raise AssertionError(f"{self.desktop.name(process)} ended ({process.returncode})"
                                     f":\n{self.desktop.program_log(process)}")
            reported = self.desktop.placements(process)
            if not reported:
                return None
            last = reported[-1]
            wanted = {key: str(value) for key, value in (expected or {}).items()}
            return last if all(last.get(key) == value for key, value in wanted.items()) else None
        try:
            return self.desktop._wait(taken, "the program to take the window placements",
                                      DEFAULT_TIMEOUT)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; expected {expected}, reported: "
                                 f"{self.desktop.placements(process)}") from None

    def give_placement_keys(self, process, keys, expected):
        """Presses the placement keys (Shift held, the display window active) and waits
        until the program has taken the scene placement `expected` from them. Keys that
        come while the window manager and the toolkit hand the window the keyboard go
        astray: the first key is given again until the program has taken one."""
        def scene():
            reported = self.desktop.placements(process)
            return reported and {key: reported[-1][key] for key in SCENE_KEYS}
        before = self.desktop._wait(scene, "the program's first placement report",
                                    DEFAULT_TIMEOUT)
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while True:
            self.desktop.x.key(keys[0])
            try:
                # Six ticks of the monitor, which reports what it has taken.
                self.desktop._wait(lambda: scene() != before, "the first key", 3)
                break
            except AssertionError:
                if time.monotonic() > deadline:
                    raise AssertionError(f"the program took none of the keys {keys}; it "
                                         f"reports {scene()}") from None
        self.desktop.x.key(*keys[1:], pause=0.04)
        return self.wait_for_placement_capture(process, expected)

    def assert_ended_cleanly(self, process):
        """The program ends by itself with status 0, and leaves nothing behind: no
        instance lock, no process of its group, no window, no temporary photo."""
        status = self.desktop.wait_for_exit(process)
        self.assertEqual(status, 0, f"{self.desktop.name(process)} ended with {status}:\n"
                         f"{self.desktop.program_log(process)[-3000:]}")
        self.assertFalse(self.lock_is_held(), "the instance lock is still held")
        with self.assertRaises(ProcessLookupError, msg="a process of the program stayed"):
            os.killpg(process.pid, 0)
        x = self.desktop.x
        self.assertEqual(x.windows(pid=process.pid), [], "a window of the program stayed")
        self.assertEqual([w for w in x.windows() if "ノルビ" in (x.title(w) or "")], [],
                         "a window of the program's title stayed")
        self.assertNotIn(TEMPORARY_PHOTO, os.listdir(self.folder.photo_folder))

    def assert_still_running(self, process):
        self.assertIsNone(process.poll(), f"{self.desktop.name(process)} ended unexpectedly:\n"
                          f"{self.desktop.program_log(process)}")


class AsNormalUser:
    """Runs the programs under test as a normal user: as root, as a system account made
    for it, since root passes every permission and link protection a user meets. Put it
    before the test case class among the bases. `account` is the user's password entry."""

    normal_user = "norvi-e2e-viewer"

    @classmethod
    def setUpClass(cls):
        if os.geteuid() == 0:
            cls.program_user = system_user(cls.normal_user, "to run the show")
        super().setUpClass()

    def setUp(self):
        super().setUp()
        self.account = pwd.getpwnam(self.program_user or pwd.getpwuid(os.geteuid()).pw_name)
