"""norvi-unlink takes away the desktop and autostart shortcuts and says what it did."""

import os
import unittest

from norvi_case import SHORTCUT, NorviTestCase

DESKTOP_DELETED = "デスクトップのショートカットを削除しました。"
DESKTOP_NONE = "デスクトップにショートカットはありません。"
STARTUP_DELETED = "スタートアップのショートカットを削除しました。"
STARTUP_NONE = "スタートアップにショートカットはありません。"

LEFT = ("のショートカットの名前のファイルは、ノルビの作ったショートカットと確認できないため、"
        "削除しませんでした：\n")


class UnlinkTest(NorviTestCase):
    def put_file(self, path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)

    def put_shortcut(self, path):
        """What the shortcut script writes for the norvi beside norvi-unlink."""
        self.put_file(path, "[Desktop Entry]\nType=Application\nName=ノルビ\n"
                            f'Exec="{self.folder.norvi}"\n')

    def run_unlink(self):
        """Runs norvi-unlink, answers its two notices and returns their texts."""
        unlink = self.start(self.folder.unlink)
        shown = []
        for _ in range(2):
            box = self.desktop.wait_for_message(unlink)
            shown.append(box.text)
            self.desktop.answer(box, "OK")
        self.assertEqual(self.desktop.wait_for_exit(unlink), 0)
        return shown

    def test_reports_each_folder_desktop_first(self):
        cases = [
            ("both", True, True, [DESKTOP_DELETED, STARTUP_DELETED]),
            ("none", False, False, [DESKTOP_NONE, STARTUP_NONE]),
            ("startup only", False, True, [DESKTOP_NONE, STARTUP_DELETED]),
            ("desktop only", True, False, [DESKTOP_DELETED, STARTUP_NONE]),
        ]
        for name, on_desktop, in_autostart, messages in cases:
            with self.subTest(name):
                if on_desktop:
                    self.put_shortcut(self.desktop_shortcut)
                if in_autostart:
                    self.put_shortcut(self.autostart_shortcut)
                self.assertEqual(self.run_unlink(), messages)
                self.assertFalse(os.path.exists(self.desktop_shortcut))
                self.assertFalse(os.path.exists(self.autostart_shortcut))

    def test_second_run_finds_nothing_and_other_files_stay(self):
        self.put_shortcut(self.desktop_shortcut)
        self.put_shortcut(self.autostart_shortcut)
        others = [os.path.join(os.path.dirname(path), "other.desktop")
                  for path in (self.desktop_shortcut, self.autostart_shortcut)]
        for path in others:
            self.put_shortcut(path)

        self.assertEqual(self.run_unlink(), [DESKTOP_DELETED, STARTUP_DELETED])
        self.assertEqual(self.run_unlink(), [DESKTOP_NONE, STARTUP_NONE])
        for path in others:
            self.assertTrue(os.path.exists(path), path)

    def test_desktop_folder_from_user_dirs(self):
        # The desktop folder is the one user-dirs.dirs names, not ~/Desktop.
        desk = os.path.join(self.home, "Schreibtisch")
        with open(os.path.join(self.config_home, "user-dirs.dirs"), "w") as file:
            file.write('XDG_DESKTOP_DIR="$HOME/Schreibtisch"\n')
        decoy = self.desktop_shortcut
        self.put_shortcut(decoy)
        self.put_shortcut(os.path.join(desk, SHORTCUT))

        self.assertEqual(self.run_unlink(), [DESKTOP_DELETED, STARTUP_NONE])
        self.assertFalse(os.path.exists(os.path.join(desk, SHORTCUT)))
        self.assertTrue(os.path.exists(decoy))

    def test_files_norvi_did_not_write_stay_and_are_named(self):
        # A desktop that is the home folder holds the user's files; an entry of another
        # program, or Norvi's of another program folder, is not this Norvi's either.
        cases = [
            ("a user's file", "export PATH=$HOME/bin:$PATH\n"),
            ("another program", '[Desktop Entry]\nType=Application\nExec="/usr/bin/xterm"\n'),
            ("another program folder",
             '[Desktop Entry]\nType=Application\nExec="/opt/norvi/norvi"\n'),
        ]
        for name, text in cases:
            with self.subTest(name):
                self.put_file(self.desktop_shortcut, text)
                os.makedirs(os.path.dirname(self.autostart_shortcut), exist_ok=True)
                os.symlink(self.desktop_shortcut, self.autostart_shortcut)
                self.assertEqual(self.run_unlink(),
                                 ["デスクトップ" + LEFT + self.desktop_shortcut,
                                  "スタートアップ" + LEFT + self.autostart_shortcut])
                with open(self.desktop_shortcut, encoding="utf-8") as file:
                    self.assertEqual(file.read(), text)
                self.assertTrue(os.path.islink(self.autostart_shortcut))
                os.remove(self.autostart_shortcut)


if __name__ == "__main__":
    unittest.main()
