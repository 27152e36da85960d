"""Faults: norvi killed at any moment of its start and of its write-back, and hostile
names for the program folder and the shortcut (broken photos: test_bad_photos).

The kills are random; the seed is printed, and NORVI_FAULTS_SEED repeats a run.
"""

import collections
import os
import random
import re
import signal
import subprocess
import sys
import time
import unittest

import desktop_entry
from broken_photos import scrambled
from desktop import DEFAULT_TIMEOUT, wait_until
from norvi_case import NorviTestCase
from program_folder import ENCODING, SHIPPED_SETTINGS, ProgramFolder

START_UP_KILLS = 130
WRITE_BACK_KILLS = 80
# Copies of each sample photo that every start has to convert.
SAMPLE_COPIES = 2
# A start gets as far as the tray in about half a second here.
START_UP_SPAN = 0.6

# The exit write-back's keys, and start values in forms the program never writes ("%d",
# "%f"): each key shows whether it has been written back.
WRITE_BACK_ORDER = ["F1LEFT", "F1TOP", "F1H", "F1W", "F3LEFT", "F3TOP", "F3H", "F3W",
                    "KAKUDO", "DZ", "DY", "ANIMATION", "DESKTOP", "STARTUP"]
UNWRITTEN = {"F1LEFT": "00", "F1TOP": "00", "F1H": "0768", "F1W": "01024",
             "F3LEFT": "00", "F3TOP": "00", "F3H": "0240", "F3W": "0280",
             "KAKUDO": "0", "DZ": "-2.3", "DY": "0",
             "ANIMATION": "01", "DESKTOP": "00", "STARTUP": "00"}

NUMBER = re.compile(r"-?\d+(\.\d+)?")
SETTINGS_TEMPORARY = re.compile(r"\.Settei\.ini\.[A-Za-z0-9]{6}")
SETTINGS_BROKEN = "設定ファイルがないか、壊れています。"
ASK_STARTUP = "スタートアップにノルビ(Norvi.exe)を登録しますか？"
ASK_DESKTOP = "デスクトップにノルビ(Norvi.exe)のショートカットを作成しますか？"
CREATED = "ショートカットを作成しました。"
TRAY_NOTICE = "OKをクリックすると"
YES, NO = "はい", "いいえ"
# Names a shell, a desktop entry or a command line could misread, and Japanese letters.
HOSTILE = "a b \"c\" 'd' $(touch PWNED); `touch PWNED` ノルビ"
MARKER = "PWNED"


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def shipped_settings():
    """The keys of the shipped Settei.ini and whether each value is a number."""
    with open(SHIPPED_SETTINGS, "rb") as file:
        text = file.read().decode(ENCODING)
    values = {}
    for line in text.split("\r\n"):
        key, sep, value = line.partition("=")
        if sep and not line.startswith((";", "[")):
            values[key.strip().upper()] = bool(NUMBER.fullmatch(value))
    return values


class FaultsTest(NorviTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        seed = int(os.environ.get("NORVI_FAULTS_SEED", time.time_ns() % 1_000_000))
        print(f"\nNORVI_FAULTS_SEED={seed}", file=sys.stderr)
        cls.rng = random.Random(seed)
        cls.shipped = shipped_settings()

    def setUp(self):
        super().setUp()
        self.settings_leftovers = 0

    # --- what must hold after every kill --------------------------------------------------

    def assert_settings_whole(self, cut_short=True):
        """Settei.ini is CP932 with CRLF, holds every key of the shipped file, and a number
        wherever the shipped file has one. Nothing else is left in the program folder but,
        after a kill (`cut_short`), the temporary file of a rewrite killed in the instant
        between naming it and renaming it over Settei.ini: the next rewrite removes it, so
        there is never more than one, and none after a run that ended in order."""
        values = self.folder.settings()
        for key, numeric in self.shipped.items():
            self.assertIn(key, values, f"Settei.ini lost {key}")
            if numeric:
                self.assertRegex(values[key], NUMBER, f"{key} is no longer a number")
        shipped = os.listdir(self.program_dir)
        left = [name for name in os.listdir(self.folder.path) if name not in shipped]
        temporary = [name for name in left if SETTINGS_TEMPORARY.fullmatch(name)]
        if cut_short and len(temporary) == 1:
            left.remove(temporary[0])
            self.settings_leftovers += 1
        self.assertEqual(left, [], "files left in the program folder")
        return values

    def photo_states(self, originals):
        """Each photo's state: "new" (the plain .bmp as it was put there), "converted"
        (the scrambled .dat), or "both" for a photo whose conversion was cut short after
        the .dat was complete. Anything else fails: a lost or damaged photo, a stray file."""
        names = set(os.listdir(self.folder.photo_folder))
        states = {}
        for stem, plain in originals.items():
            bmp, dat = stem + ".bmp", stem + ".dat"
            held = {}
            for name, form in ((bmp, plain), (dat, scrambled(plain))):
                if name in names:
                    names.discard(name)
                    damaged = read_bytes(os.path.join(self.folder.photo_folder, name)) != form
                    self.assertFalse(damaged, f"{name} is damaged")
                    held[name] = True
            self.assertTrue(held, f"the photo {stem} is lost")
            states[stem] = ("both" if len(held) == 2 else "new" if bmp in held
                            else "converted")
        self.assertEqual(names, set(), "stray files in the photo folder")
        self.assertLessEqual(list(states.values()).count("both"), 1,
                             "more than one photo half converted")
        return states

    def kill(self, norvi):
        norvi.send_signal(signal.SIGKILL)
        self.desktop.wait_for_exit(norvi)
        self.assertFalse(self.lock_is_held(), "the killed instance's lock is still held")

    # --- crash consistency --------------------------------------------------------------

    def new_photos(self):
        """The photos waiting for conversion, by name without ".bmp"."""
        return {name[:-4]: read_bytes(os.path.join(self.folder.photo_folder, name))
                for name in self.folder.photos(".bmp")}

    def fill_with_new_photos(self, originals):
        folder = self.folder.photo_folder
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        for stem, plain in originals.items():
            with open(os.path.join(folder, stem + ".bmp"), "wb") as file:
                file.write(plain)

    def wait_for_conversion(self, norvi, originals):
        """Returns as soon as the first photo the program converts has changed."""
        folder = self.folder.photo_folder
        before = set(os.listdir(folder))
        new = [name for name in os.listdir(folder) if name.endswith(".bmp")]
        first = os.path.join(folder, new[0])
        header = originals[new[0][:-4]][:22]

        def changed():
            if norvi.poll() is not None:
                raise AssertionError(f"norvi ended ({norvi.returncode}) during its start")
            try:
                with open(first, "rb") as file:
                    if file.read(22) != header:
                        return True
            except FileNotFoundError:
                return True
            return set(os.listdir(folder)) != before
        wait_until(changed, "the conversion of new photos", timeout=20)

    def test_kills_during_start_up_lose_no_setting_and_no_photo(self):
        self.folder.set_settings(FIRST=0)
        samples = self.new_photos()
        originals = {f"{stem}_{copy}": plain for stem, plain in samples.items()
                     for copy in range(SAMPLE_COPIES)}
        self.fill_with_new_photos(originals)
        outcomes = collections.Counter()
        for run in range(START_UP_KILLS):
            with self.subTest(run=run):
                states = self.photo_states(originals)
                if "new" not in states.values():
                    self.fill_with_new_photos(originals)
                norvi = self.start_norvi()
                if run % 2 == 0:
                    self.wait_for_conversion(norvi, originals)
                    time.sleep(self.rng.uniform(0, 0.03))
                else:
                    time.sleep(self.rng.uniform(0, START_UP_SPAN))
                self.kill(norvi)
                self.assert_settings_whole()
                states = collections.Counter(self.photo_states(originals).values())
                outcomes["conversion cut short"] += bool(states["new"] and (
                    states["converted"] or states["both"]))
                self.stop_programs()
        print(f"\nstart-up kills: {dict(outcomes)}, leaving a temporary settings file: "
              f"{self.settings_leftovers}", file=sys.stderr)
        self.assertGreater(outcomes["conversion cut short"], 0,
                           "no kill came in the middle of a conversion")

        # The start after all that: every photo converted, the tray reached.
        norvi = self.start_in_tray()
        self.assertEqual(set(self.photo_states(originals).values()), {"converted"})
        self.quit_cleanly(norvi)

    def quit_cleanly(self, norvi):
        self.wait_for_placement_capture(norvi)
        norvi.send_signal(signal.SIGTERM)
        self.assertEqual(self.desktop.wait_for_exit(norvi), 0)
        self.assert_settings_whole(cut_short=False)

    def written_back(self):
        """The keys of the exit write-back that hold a value the program wrote, in the
        order of WRITE_BACK_ORDER."""
        values = self.folder.settings()
        return [key for key in WRITE_BACK_ORDER if values[key] != UNWRITTEN[key]]

    def wait_for_write_back(self, norvi):
        """Returns as soon as the settings file shows the write-back, looking every
        millisecond."""
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while not self.written_back():
            if time.monotonic() > deadline:
                raise AssertionError(f"no key was written back:\n"
                                     f"{self.desktop.program_log(norvi)}")
            time.sleep(0.001)

    def test_kills_during_write_back_leave_a_whole_settings_file(self):
        self.folder.set_settings(FIRST=0, **UNWRITTEN)
        originals = self.new_photos()
        start = self.folder.settings_bytes()
        outcomes = collections.Counter()
        for run in range(WRITE_BACK_KILLS):
            with self.subTest(run=run):
                with open(self.folder.settings_path, "wb") as file:
                    file.write(start)
                # Never blocked by the instance killed before it.
                norvi = self.start_in_tray()
                # Until the placements are taken the program would write nothing back.
                self.wait_for_placement_capture(norvi)
                norvi.send_signal(signal.SIGTERM)
                if run % 2 == 0:
                    # Into the write-back, once it has begun.
                    self.wait_for_write_back(norvi)
                # Otherwise at once: before the write-back, or as it begins.
                self.kill(norvi)
                self.assert_settings_whole()
                written = self.written_back()
                # All keys go in with one rewrite: none of them, or every one.
                self.assertIn(written, ([], WRITE_BACK_ORDER))
                outcomes["whole" if written else "before"] += 1
                self.assertEqual(set(self.photo_states(originals).values()), {"converted"})
                self.stop_programs()
        print(f"\nwrite-back kills: {dict(outcomes)}, leaving a temporary settings file: "
              f"{self.settings_leftovers}", file=sys.stderr)
        self.assertGreater(outcomes["before"], 0, "no kill came before the write-back's end")
        self.assertGreater(outcomes["whole"], 0, "no write-back was complete")
        self.quit_cleanly(self.start_in_tray())

    # --- hostile names --------------------------------------------------------------------

    def enter_hostile_program_folder(self):
        """A fresh user whose program folder lies in a folder named HOSTILE."""
        self.new_user()
        parent = os.path.join(os.path.dirname(self.home), HOSTILE)
        os.mkdir(parent)
        self.folder = ProgramFolder(self.program_dir, parent)

    def answer_first_run(self, norvi, startup, desktop):
        for question, answer in ((ASK_STARTUP, startup), (ASK_DESKTOP, desktop)):
            box = self.desktop.wait_for_message(norvi)
            self.assertEqual(box.text, question)
            self.desktop.answer(box, answer)
            if answer == YES:
                # Reported once the script has ended and has made the shortcut.
                self.expect_message(norvi, CREATED)
        notice = self.desktop.wait_for_message(norvi)
        self.assertTrue(notice.text.startswith(TRAY_NOTICE), notice.text)
        self.desktop.answer(notice, "OK")
        self.desktop.tray_icon(norvi)

    def assert_nothing_run(self):
        """No command hidden in a name has run: no file MARKER anywhere the programs and
        their scripts could have written."""
        for top in (self.desktop.root, os.getcwd()):
            for folder, dirs, files in os.walk(top):
                self.assertNotIn(MARKER, dirs + files, f"a command in a name ran in {folder}")

    def assert_entry_starts_the_program(self, path):
        result = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        with open(path, encoding="utf-8") as file:
            keys = desktop_entry.keys(file.read())
        program = desktop_entry.exec_arguments(desktop_entry.unescape(keys["Exec"]))
        self.assertEqual(program, [self.folder.norvi], keys["Exec"])
        self.assertEqual(desktop_entry.unescape(keys["Path"]), self.folder.path)
        return program

    def test_hostile_folder_and_shortcut_names_run_nothing(self):
        # A file name with everything a shell could misread (a blank: the next test): the
        # shortcut gets exactly this name.
        name = f"$(touch${{IFS}}{MARKER});'q'\"d\"`touch${{IFS}}{MARKER}`ノルビ.desktop"
        self.enter_hostile_program_folder()
        self.folder.set_settings(FIRST=1, SHORTCUT=name)
        norvi = self.start_norvi()
        self.answer_first_run(norvi, YES, YES)
        made = [os.path.join(self.config_home, "autostart", name),
                os.path.join(self.home, "Desktop", name)]
        for path in made:
            wait_until(lambda: os.path.isfile(path), f"the shortcut {path}")
            program = self.assert_entry_starts_the_program(path)
        self.assertEqual(self.folder.settings()["SHORTCUT"], name)
        self.wait_for_placement_capture(norvi)
        norvi.send_signal(signal.SIGTERM)
        self.assertEqual(self.desktop.wait_for_exit(norvi), 0)
        self.assertEqual(self.folder.setting("STARTUP"), "1")

        # The shortcut, as a desktop starts it, starts the program.
        started = self.desktop.start(program[0], cwd=self.folder.path, env=self.user_env)
        self.desktop.tray_icon(started)
        self.stop_programs()
        self.assert_nothing_run()

    def test_a_shortcut_name_with_a_blank_is_one_name(self):
        # Handed over as one argument, not split at the blank: exactly that shortcut.
        name = f"My $(touch {MARKER}).desktop"
        self.enter_hostile_program_folder()
        self.folder.set_settings(FIRST=1, SHORTCUT=name)
        norvi = self.start_norvi()
        self.answer_first_run(norvi, YES, NO)
        self.assertEqual(os.listdir(os.path.join(self.config_home, "autostart")), [name])
        self.assert_entry_starts_the_program(os.path.join(self.config_home, "autostart", name))
        self.assert_nothing_run()

    def test_a_shortcut_name_leading_out_of_its_folder_is_refused_at_the_start(self):
        # The tray menu would look for the shortcut there and delete what it finds: outside
        # its folders, or any file in them that is not a desktop entry.
        victim = os.path.join(self.config_home, "victim.desktop")
        notes = os.path.join(self.home, "Desktop", "notes.txt")
        os.makedirs(os.path.dirname(notes), exist_ok=True)
        for path in (victim, notes):
            with open(path, "w") as file:
                file.write("[Desktop Entry]\n")
        for name in ("../victim.desktop", "..", "notes.txt"):
            with self.subTest(name=name):
                self.folder.set_settings(FIRST=1, SHORTCUT=name)
                before = self.folder.settings_bytes()
                norvi = self.start_norvi()
                self.expect_message(norvi, f"{SETTINGS_BROKEN}\nキー: SHORTCUT")
                self.desktop.wait_for_exit(norvi)
                self.assertEqual(self.folder.settings_bytes(), before)
        self.assertTrue(os.path.isfile(victim))
        self.assertTrue(os.path.isfile(notes))


if __name__ == "__main__":
    unittest.main()
