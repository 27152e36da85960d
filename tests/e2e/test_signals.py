"""Ending norvi by a signal in each of its states. SIGTERM (a session torn down, a
service manager), SIGHUP (its terminal closed) and SIGINT (Ctrl+C) all end it in order,
wherever it is: the settings written back once the window placements have been taken,
the instance lock released, exit status 0, no process and no window left.

The three signals share one way out; all three are sent in the tray, where nothing else is
going on. Each other state gets only one of them, because there the state differs, not the
signal. Each signal also comes once while a question or a message waits in its own event
loop (in the tray, or before it: the first-run question and a start-up failure)."""

import os
import shutil
import signal
import unittest

from broken_photos import BROKEN, GOOD, scrambled
from dialogs import shown_dialog
from norvi_case import NorviTestCase
from show_view import START, memo_lines

QUIT = "アプリケーションの終了(&Q)"
SETTING = "設定(&S)"
ASK_QUIT = "ノルビ(Norvi.exe)を終了します。"
ASK_STARTUP = "スタートアップにノルビ(Norvi.exe)を登録しますか？"
TOO_FEW_FAILED = "初期化を失敗しました。"
SETTINGS_BROKEN = "設定ファイルがないか、壊れています。"
STARTED = "描画開始"
TITLE = "ノルビ(norvi.exe)"
TIMEOUT = 60.0

# Windows beside each other, and values in forms the program never writes ("0"), so that
# the file shows whether the write-back ran.
SETTINGS = {"F1LEFT": 8, "F1TOP": 24, "F1W": 480, "F1H": 360, "F3DIALOG": 1,
            "F3LEFT": 560, "F3TOP": 0, "F3W": 280, "F3H": 240, "F3MINW": 280, "F3MINH": 240,
            "KAKUDO": "0", "DZ": "-2", "DY": "0", "KEISUU": 1000, "TIME1": 600, "TIME2": 600}
WRITTEN_BACK = {"KAKUDO": "0.000000", "DZ": "-2.000000", "DY": "0.000000"}
NOT_WRITTEN_BACK = {"KAKUDO": "0", "DZ": "-2", "DY": "0"}
# One batch of six photos, the last of them broken: the show's start fails on it.
FAILING_SHOW = {"L": 6, "N": 2, "ANGSW": 1, "ANG": 1, "RANDOMDISP": 0}


class SignalTest(NorviTestCase):
    # --- bringing the program into a state; each returns whether the placements have
    # been taken (from then on an exit writes them back) ------------------------------

    def in_tray(self):
        self.start_placed()
        return True

    def drawing(self):
        norvi = self.start_placed()
        self.desktop.choose(self.desktop.open_tray_menu(norvi), START)
        self.desktop._wait(lambda: (memo_lines(norvi.pid) or [""])[-1] == STARTED,
                           "the show to draw", TIMEOUT)
        return True

    def first_run_question(self):
        self.folder.set_settings(**SETTINGS, FIRST=1)
        self.norvi = self.start_norvi()
        box = self.desktop.wait_for_message(self.norvi)
        self.assertEqual(box.text, ASK_STARTUP)
        return False

    def quit_question(self):
        norvi = self.start_placed()
        self.desktop.choose(self.desktop.open_tray_menu(norvi), QUIT)
        self.assertEqual(self.desktop.wait_for_message(norvi).text, ASK_QUIT)
        return True

    def settings_dialog(self):
        norvi = self.start_placed()
        self.desktop.choose(self.desktop.open_tray_menu(norvi), SETTING)
        self.desktop._wait(lambda: shown_dialog(norvi.pid, TITLE, "保存"),
                           "the settings dialog", TIMEOUT)
        return True

    def failure_message(self):
        folder = self.folder.photo_folder
        shutil.rmtree(folder)
        os.mkdir(folder)
        for i in range(5):
            with open(os.path.join(folder, f"good{i}.dat"), "wb") as file:
                file.write(scrambled(GOOD))
        with open(os.path.join(folder, "truncated.dat"), "wb") as file:
            file.write(scrambled(BROKEN["truncated"]))
        norvi = self.start_placed(**FAILING_SHOW)
        self.desktop.choose(self.desktop.open_tray_menu(norvi), START)
        # The broken photo is set aside; five good ones are too few for a batch of six.
        box = self.desktop.wait_for_message(norvi, timeout=TIMEOUT)
        # The box says why, naming the folder.
        self.assertEqual(box.text, f"{TOO_FEW_FAILED}\n写真のフォルダ「{self.folder.photo_folder}」"
                         "で表示できる写真は5枚です。1回の表示に6枚必要です。"
                         "表示中に読み込めなかった写真が1枚あります。")
        return True

    def start_placed(self, **settings):
        self.norvi = self.start_in_tray(**SETTINGS, **settings)
        self.wait_for_placement_capture(self.norvi)
        return self.norvi

    def settings_failure_message(self):
        self.folder.set_settings(NORVI=-9999)
        self.before = self.folder.settings_bytes()
        self.norvi = self.start_norvi()
        self.assertEqual(self.desktop.wait_for_message(self.norvi).text, SETTINGS_BROKEN)
        return None

    # --- the tables -----------------------------------------------------------------------

    def end_by_signal(self, bring, number):
        """Brings a fresh program into a state, sends the signal and checks its end."""
        self.stop_programs()
        self.new_user()
        captured = bring()
        placements = self.desktop.placements(self.norvi)
        self.norvi.send_signal(number)
        self.assert_ended_cleanly(self.norvi)

        if captured is None:
            # Nothing was loaded: the file stays as it was.
            self.assertEqual(self.folder.settings_bytes(), self.before)
            return
        values = self.folder.settings()
        if captured:
            # What the program had taken last, and the scene in its own form.
            expected = {**placements[-1], **WRITTEN_BACK}
        else:
            # Only the first-run question's own mark: FIRST cleared before it was asked.
            expected = {**NOT_WRITTEN_BACK, "FIRST": "0",
                        **{key: str(SETTINGS[key]) for key in ("F1LEFT", "F1W")}}
        self.assertEqual({key: values[key] for key in expected}, expected)

    def test_each_signal_in_each_state_ends_the_program_in_order(self):
        cases = [
            ("in the tray", self.in_tray, signal.SIGTERM),
            ("in the tray", self.in_tray, signal.SIGHUP),
            ("in the tray", self.in_tray, signal.SIGINT),
            ("while the show draws", self.drawing, signal.SIGHUP),
            ("at the quit question", self.quit_question, signal.SIGTERM),
            ("with the settings dialog open", self.settings_dialog, signal.SIGINT),
            ("at the failure message of a show", self.failure_message, signal.SIGHUP),
        ]
        for state, bring, number in cases:
            with self.subTest(state=state, signal=signal.Signals(number).name):
                self.end_by_signal(bring, number)

    # Before the event loop runs, a quit alone reaches no event loop: the open box and the
    # ones the start-up would show next must give way, or the program stays up behind them.
    def test_a_signal_before_the_tray_ends_the_program_at_once(self):
        cases = [
            ("at the first-run question", self.first_run_question, signal.SIGINT),
            ("at the message of a broken settings file", self.settings_failure_message,
             signal.SIGTERM),
        ]
        for state, bring, number in cases:
            with self.subTest(state=state, signal=signal.Signals(number).name):
                self.end_by_signal(bring, number)


if __name__ == "__main__":
    unittest.main()
