"""How norvi starts, and how it refuses to start."""

import os
import unittest

from norvi_case import NorviTestCase

SETTINGS_BROKEN = "設定ファイルがないか、壊れています。"
ALREADY_RUNNING = "ノルビ(Norvi.exe)はすでに起動しています。"
INIT_FAILED = "初期化を失敗しました。"
TOO_FEW_PHOTOS = "画像ファイルが足りない"


class StartupTest(NorviTestCase):
    def test_missing_settings_file_is_reported_and_the_program_ends(self):
        self.folder.remove_settings()
        norvi = self.start_norvi()
        # The only message; after it the program ends and creates no settings file.
        self.expect_message(norvi, SETTINGS_BROKEN)
        self.desktop.wait_for_exit(norvi)
        self.assertFalse(os.path.exists(self.folder.settings_path))
        self.assertFalse(self.lock_is_held())

    def test_marker_of_minus_9999_counts_as_missing(self):
        self.folder.set_settings(NORVI=-9999)
        before = self.folder.settings_bytes()
        norvi = self.start_norvi()
        self.expect_message(norvi, SETTINGS_BROKEN)
        self.desktop.wait_for_exit(norvi)
        self.assertEqual(self.folder.settings_bytes(), before)

    def test_second_start_is_refused_and_the_first_keeps_running(self):
        first = self.start_in_tray()
        self.assertTrue(self.lock_is_held())

        second = self.start_norvi()
        self.expect_message(second, ALREADY_RUNNING)
        self.desktop.wait_for_exit(second)

        self.assert_still_running(first)
        self.assertTrue(self.lock_is_held())
        self.desktop.tray_icon(first)

    def test_too_few_photos_fail_the_start_and_are_recorded(self):
        self.folder.set_settings(FIRST=0, ANGSW=1, L=6)
        self.folder.keep_photos(3)
        norvi = self.start_norvi()
        # The box says why, naming the folder.
        self.expect_message(norvi, f"{INIT_FAILED}\n写真のフォルダ「{self.folder.photo_folder}」"
                                   "で表示できる写真は3枚です。1回の表示に6枚必要です。")
        self.desktop.wait_for_exit(norvi)

        self.assertEqual(self.folder.setting("ERRORMSG"), TOO_FEW_PHOTOS)
        # The three photos were still converted before the catalogue counted them.
        self.assertEqual(len(self.folder.photos(".dat")), 3)
        self.assertFalse(self.lock_is_held())

    def test_start_clears_the_old_error_and_records_the_user_folders(self):
        self.folder.set_settings(ERRORMSG=TOO_FEW_PHOTOS)
        norvi = self.start_in_tray()
        settings = self.folder.settings()
        self.assertEqual(settings["ERRORMSG"], "")
        self.assertEqual(settings["STARTUPFOLDER"], os.path.join(self.config_home, "autostart"))
        self.assertEqual(settings["DESKTOPFOLDER"], os.path.join(self.home, "Desktop"))
        self.assert_still_running(norvi)


if __name__ == "__main__":
    unittest.main()
