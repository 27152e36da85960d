"""The tray menu as a person uses it: what each item shows in each state, the shortcut
check items, the animation, and the settings and version dialogs."""

import os
import time

import accessibility
from desktop import DEFAULT_TIMEOUT, POLL_SECONDS, wait_until
from dialogs import shown_dialog
from norvi_case import NorviTestCase
from show_view import ShowWindows

START = "描画スタート(&D)"
SETTING = "設定(&S)"
HELP = "ヘルプ(&H)"
VERINFO = "バージョン情報(&V)"
QUIT = "アプリケーションの終了(&Q)"
ANIMATION = "トレイアイコンをアニメーションする(&A)"
STARTUP = "スタートアップに登録(&R)"
DESKTOP = "デスクトップにショートカット(&T)"
TITLE = "ノルビ(norvi.exe)"
UNSAVED = "変更が保存されていませんが、パネルを閉じてよろしいですか？"

DISPLAY = {"F1LEFT": 0, "F1TOP": 0, "F1W": 800, "F1H": 600, "F3DIALOG": 1}
# Seconds instead of minutes; no show starts by itself within a test unless it asks.
QUIET = {"KEISUU": 1000, "TIME1": 600, "TIME2": 600}
# The settings dialog's spin boxes row by row: TIME1, TIME2, L, LOOPMS/100, N, FPS.
TIME1_BOX, LOOPMS_BOX = 0, 3
# Looks at the tray icon in a row that show one picture only when it holds still: with
# ANIMATEINTERVAL=100 a moving icon changes several times meanwhile.
STILL_LOOKS = 8
ICON_LOOK_PAUSE = 0.15
# Pictures that make an icon moving.
MOVING_PICTURES = 3


class MenuTest(NorviTestCase):
    def start_quietly(self, **settings):
        norvi = self.start_in_tray(**{**DISPLAY, **QUIET, **settings})
        self.norvi = norvi
        self.windows = ShowWindows(self.desktop, norvi, (DISPLAY["F1W"], DISPLAY["F1H"]))
        return norvi

    def menu(self, norvi):
        return self.desktop.open_tray_menu(norvi)

    def close_menus(self):
        self.desktop.close_menus()

    def states(self, menu, *texts):
        return {text: (menu.item(text).enabled, menu.item(text).checked) for text in texts}

    def help_menu(self, norvi, menu):
        """Opens the help submenu by pointing at its item, as a person does."""
        with accessibility.MenuWatch(norvi.pid) as watch:
            self.desktop.x.move_pointer(*menu.item_center(HELP))
            return self.desktop._wait(
                lambda: (m := watch.menu()) is not None and VERINFO.replace("&", "") in
                [t.replace("&", "") for t in m.texts()] and m,
                "the help submenu", 10)

    def settings_dialog(self, norvi):
        return self.desktop._wait(lambda: shown_dialog(norvi.pid, TITLE, "保存"),
                                  "the settings dialog", 10)

    def wait_hidden(self, dialog):
        self.desktop._wait(dialog.gone, f"the dialog {dialog.title!r} to close", 10)

    def test_enabling_in_each_state_and_with_shift(self):
        norvi = self.start_quietly()
        idle = self.menu(norvi)
        self.assertEqual(self.states(idle, START, SETTING, QUIT, ANIMATION, STARTUP, DESKTOP),
                         {START: (True, False), SETTING: (True, False), QUIT: (True, False),
                          ANIMATION: (True, True), STARTUP: (True, False),
                          DESKTOP: (True, False)})
        self.assertTrue(self.help_menu(norvi, idle).item(VERINFO).enabled)
        self.close_menus()

        # Shift held as the menu opens: only the show and settings commands go grey.
        self.desktop.x.key_down("Shift_L")
        try:
            shifted = self.menu(norvi)
        finally:
            self.desktop.x.key_up("Shift_L")
        self.assertEqual(self.states(shifted, START, SETTING, QUIT),
                         {START: (False, False), SETTING: (False, False), QUIT: (True, False)})
        self.assertTrue(self.help_menu(norvi, shifted).item(VERINFO).enabled)
        self.close_menus()

        # During a show only quitting (and the items never disabled) stay usable.
        self.desktop.choose(self.menu(norvi), START)
        self.desktop._wait(self.windows.display, "the show to start", 30)
        drawing = self.menu(norvi)
        self.assertEqual(self.states(drawing, START, SETTING, QUIT, STARTUP),
                         {START: (False, False), SETTING: (False, False), QUIT: (True, False),
                          STARTUP: (True, False)})
        self.assertFalse(self.help_menu(norvi, drawing).item(VERINFO).enabled)
        self.close_menus()
        # The clicks were input: the show ends once its first seconds are over.
        self.desktop._wait(lambda: self.windows.display() is None, "the show to stop", 30)

        # With the settings dialog open, quitting is not offered either.
        self.desktop.choose(self.menu(norvi), SETTING)
        dialog = self.settings_dialog(norvi)
        settings_open = self.menu(norvi)
        self.assertEqual(self.states(settings_open, START, SETTING, QUIT),
                         {START: (False, False), SETTING: (False, False),
                          QUIT: (False, False)})
        self.close_menus()
        self.desktop.click(*dialog.button("ｷｬﾝｾﾙ").center)
        self.wait_hidden(dialog)
        self.assertTrue(self.menu(norvi).item(QUIT).enabled)
        self.close_menus()

    def test_shortcut_items_create_and_delete_the_files(self):
        norvi = self.start_quietly()
        for text, path in ((STARTUP, self.autostart_shortcut), (DESKTOP, self.desktop_shortcut)):
            with self.subTest(text):
                self.desktop.choose(self.menu(norvi), text)
                self.expect_message(norvi, "ショートカットを作成しました。")
                wait_until(lambda: os.path.isfile(path), f"{path} to be made")
                with open(path, encoding="utf-8") as entry:
                    self.assertIn(f"Exec=\"{self.folder.norvi}\"", entry.read())
                menu = self.menu(norvi)
                self.assertTrue(menu.item(text).checked)
                self.desktop.choose(menu, text)
                self.expect_message(norvi, "ショートカットを削除しました。")
                self.assertFalse(os.path.exists(path))
                self.assertFalse(self.menu(norvi).item(text).checked)
                self.close_menus()

        # A shortcut deleted by hand: the next opening shows it unticked, and the exit
        # stores that.
        self.desktop.choose(self.menu(norvi), STARTUP)
        self.expect_message(norvi, "ショートカットを作成しました。")
        wait_until(lambda: os.path.isfile(self.autostart_shortcut), "the shortcut")
        os.remove(self.autostart_shortcut)
        self.assertFalse(self.menu(norvi).item(STARTUP).checked)
        self.close_menus()
        self.wait_for_placement_capture(norvi)
        self.desktop.choose(self.menu(norvi), QUIT)
        self.expect_message(norvi, "ノルビ(Norvi.exe)を終了します。", answer="はい")
        self.desktop.wait_for_exit(norvi)
        self.assertEqual(self.folder.setting("STARTUP"), "0")

    def test_a_shortcut_is_reported_made_only_when_the_script_succeeded(self):
        # The script of this program folder fails as it would on a full disk.
        script = os.path.join(self.folder.path, "makeShortcut.sh")
        with open(script, "w") as file:
            file.write("echo 'makeShortcut.sh: no space left' >&2\nexit 2\n")
        norvi = self.start_quietly()
        self.desktop.choose(self.menu(norvi), DESKTOP)
        self.expect_message(norvi, "ショートカットの作成を失敗しました。")
        self.assertFalse(self.menu(norvi).item(DESKTOP).checked)
        self.close_menus()
        self.assertFalse(os.path.exists(self.desktop_shortcut))

    def test_a_file_norvi_did_not_write_is_neither_ticked_nor_replaced(self):
        # The user's own entry under the shortcut's name.
        text = '[Desktop Entry]\nType=Application\nName=mine\nExec="/usr/bin/xterm"\n'
        os.makedirs(os.path.dirname(self.desktop_shortcut))
        with open(self.desktop_shortcut, "w", encoding="utf-8") as file:
            file.write(text)
        norvi = self.start_quietly()
        menu = self.menu(norvi)
        self.assertFalse(menu.item(DESKTOP).checked)
        self.desktop.choose(menu, DESKTOP)
        self.expect_message(norvi, "ショートカットの作成を失敗しました。\n同じ名前のファイルがノルビの"
                                   "作ったショートカットと確認できないため、置き換えませんでした：\n"
                                   + self.desktop_shortcut)
        self.assertFalse(self.menu(norvi).item(DESKTOP).checked)
        self.close_menus()
        with open(self.desktop_shortcut, encoding="utf-8") as file:
            self.assertEqual(file.read(), text)

    def test_settings_dialog_saves_and_asks_before_discarding(self):
        norvi = self.start_quietly(LOOPMS=10000, TIME1=5)
        self.desktop.choose(self.menu(norvi), SETTING)
        dialog = self.settings_dialog(norvi)
        self.assertIn("設定は次回起動時から有効になります。", dialog.labels)
        self.assertFalse(dialog.button("保存").enabled)
        spins = dialog.spin_boxes()
        self.assertEqual([spin.value for spin in spins], [5, 600, 6, 100, 2, 30])

        # One step up of the photo time, then "保存": the file holds it.
        self.step_up(norvi, LOOPMS_BOX, "the photo time to step up")
        self.desktop._wait(lambda: self.settings_dialog(norvi).button("保存").enabled,
                           "保存 to become usable", 5)
        self.desktop.click(*dialog.button("保存").center)
        wait_until(lambda: self.folder.setting("LOOPMS") == "10200", "LOOPMS=10200 in the file")
        self.desktop._wait(lambda: not self.settings_dialog(norvi).button("保存").enabled,
                           "保存 to go grey again", 5)

        # A change, then the close box: No keeps the dialog and the change, Yes drops it.
        self.step_up(norvi, TIME1_BOX, "TIME1 to step up")
        self.desktop._wait(lambda: self.time1_shown(norvi) == 6, "TIME1 to show 6", 5)
        self.desktop.click(*dialog.button("ｷｬﾝｾﾙ").center)
        self.expect_message(norvi, UNSAVED, caption="確認", answer="いいえ")
        self.assertEqual(self.time1_shown(norvi), 6)
        self.desktop.click(*dialog.button("ｷｬﾝｾﾙ").center)
        self.expect_message(norvi, UNSAVED, caption="確認", answer="はい")
        self.wait_hidden(dialog)
        self.assertEqual(self.folder.setting("TIME1"), "5")

        # Opened again, it shows what was saved last.
        self.desktop.choose(self.menu(norvi), SETTING)
        spins = self.settings_dialog(norvi).spin_boxes()
        self.assertEqual(spins[LOOPMS_BOX].value, 102)
        self.assertEqual(spins[TIME1_BOX].value, 5)

    def step_up(self, norvi, box, what):
        """Clicks the box's up arrow until its value moves on. A click that lands while the
        window manager is still placing the dialog misses the arrow; then the arrow is
        clicked again where it is now (a click that counted ends the loop, so the value
        moves one step only)."""
        before = self.settings_dialog(norvi).spin_boxes()[box].value
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while True:
            self.desktop.click(*self.settings_dialog(norvi).spin_boxes()[box].up_arrow)
            try:
                wait_until(lambda: self.settings_dialog(norvi).spin_boxes()[box].value != before,
                           what, 3)
                return
            except AssertionError:
                if time.monotonic() > deadline:
                    raise

    def time1_shown(self, norvi):
        return self.settings_dialog(norvi).spin_boxes()[TIME1_BOX].value

    def test_settings_during_a_show_stop_it_and_hold_the_next_one_off(self):
        norvi = self.start_quietly(TIME1=2)
        # Opened once before, so that the menu that has to stay open is caught at once.
        self.menu(norvi)
        self.close_menus()
        # The menu opens while idle and stays open until the show has started by itself.
        menu = self.menu(norvi)
        self.desktop._wait(self.windows.display, "the show to start by itself", 30)
        self.desktop.choose(menu, SETTING)
        dialog = self.settings_dialog(norvi)
        self.desktop._wait(lambda: self.windows.display() is None,
                           "the show to stop for the dialog", 10)
        # Idle well past TIME1 with the dialog open: no show at any look.
        deadline = time.monotonic() + 2 + 3
        while time.monotonic() < deadline:
            self.assertIsNone(self.windows.display(), "a show started with the dialog open")
            time.sleep(POLL_SECONDS)
        self.desktop.click(*dialog.button("ｷｬﾝｾﾙ").center)
        self.wait_hidden(dialog)
        # Closed, the program is idle again and the next show comes after TIME1.
        self.desktop._wait(self.windows.display, "the next show after the dialog", 30)

    def test_version_dialog(self):
        norvi = self.start_quietly()
        menu = self.menu(norvi)
        self.desktop.choose(self.help_menu(norvi, menu), VERINFO)
        about = self.desktop._wait(lambda: shown_dialog(norvi.pid, "バージョン情報", "OK"),
                                   "the version dialog", 10)
        self.assertIn("ノルビ(norvi.exe)", about.labels)
        self.assertIn("ver 1.0", about.labels)
        self.assertTrue(any("フリーソフトウェア" in text for text in about.labels))
        self.desktop.click(*about.button("OK").center)
        self.wait_hidden(about)
        self.assertTrue(self.help_menu(norvi, self.menu(norvi)).item(VERINFO).enabled)
        self.close_menus()

    def icon_picture(self, norvi):
        icon = self.desktop.tray_icon(norvi)
        box = self.desktop.x.geometry(icon)
        self.assertIsNotNone(box, "the tray icon went away")
        return self.desktop.x.pixels(box)

    def wait_until_moving(self, norvi, what):
        """Waits until the tray icon has shown MOVING_PICTURES different pictures."""
        seen = set()

        def moved():
            seen.add(self.icon_picture(norvi))
            return len(seen) >= MOVING_PICTURES
        self.desktop._wait(moved, what, 20)

    def wait_until_still(self, norvi, what):
        """Waits until STILL_LOOKS looks in a row find the same picture."""
        row = []

        def still():
            row.append(self.icon_picture(norvi))
            if len(set(row)) > 1:
                row[:] = row[-1:]
            if len(row) >= STILL_LOOKS:
                return True
            time.sleep(ICON_LOOK_PAUSE)
            return False
        self.desktop._wait(still, what, 20)

    def test_animation_can_be_stopped_and_resumed(self):
        norvi = self.start_quietly(ANIMATION=1, ANIMATEINTERVAL=100, ANIMATEPATTERN=2)
        self.wait_until_moving(norvi, "the tray icon to move")
        self.desktop.choose(self.menu(norvi), ANIMATION)
        self.wait_until_still(norvi, "the tray icon to hold still")
        menu = self.menu(norvi)
        self.assertFalse(menu.item(ANIMATION).checked)
        self.desktop.choose(menu, ANIMATION)
        self.wait_until_moving(norvi, "the animation to resume")

    def test_icon_appears_when_a_tray_host_comes_later(self):
        self.desktop.stop_tray()
        try:
            self.folder.set_settings(**{**self.TRAY_START, **DISPLAY, **QUIET})
            self.norvi = norvi = self.start_norvi()
            # Once it reports the placements it runs, having found no tray.
            self.wait_for_placement_capture(norvi)
        finally:
            self.desktop.start_tray()
        self.assertIn(START.replace("&", ""),
                      [t.replace("&", "") for t in self.menu(norvi).texts()])
        self.close_menus()
