"""Photos that cannot be read cost only themselves: each is named once in the info panel
and reported once in a notice over the show, which goes on with the good photos. Only too
few good photos end the program, as at the start-up."""

import os
import shutil
import signal
import time
import unittest

import accessibility
import solid_photos
from accessibility import GLib, Role, State
from broken_photos import BROKEN, GOOD, scrambled
from desktop import POLL_SECONDS
from norvi_case import TEMPORARY_PHOTO, NorviTestCase
from show_view import START, ShowWindows, memo_lines

TEXTURE_FAILED = "テクスチャの作成を失敗しました。"
INIT_FAILED = "初期化を失敗しました。"
TOO_FEW = "画像ファイルが足りない"
DRAWING = "描画開始"
STOPPED = "描画停止"
L = 6
# Batches that change every few seconds (see test_faults.QUICK_SHOW); the show neither
# starts nor stops by itself while a test watches it.
QUICK_SHOW = {"FIRST": 0, "L": L, "N": 2, "LOOPMS": 1000, "w": "0.600000", "v": "0.100000",
              "KEISUU": 1000, "TIME1": 600, "TIME2": 600, "RANDOMDISP": 0, "ANGSW": 1,
              "ANG": 1, "F3DIALOG": 1, "F1LEFT": 0, "F1TOP": 0, "F1W": 640, "F1H": 480}
DISPLAY_SIZE = (QUICK_SHOW["F1W"], QUICK_SHOW["F1H"])
# Photos that fill their textures, so that a strip at full brightness shows its colour.
PHOTO_SIDE = 64
TEXTURES = {"BMPWIDTH": PHOTO_SIDE, "BMPHEIGHT": PHOTO_SIDE, "ALPHAX": 8, "ALPHAY": 50}
# A batch lasts N * L / 2 - 2 periods.
BATCH_SECONDS = (QUICK_SHOW["N"] * L // 2 - 2) * QUICK_SHOW["LOOPMS"] / 1000
SHOW_TIMEOUT = 60.0
# Away from the display window, the info panel and the tray.
POINTER_SPOTS = ((900, 500), (903, 503))


def named(photo):
    return f"「{photo}」を読めません"


def shown_alerts(pid):
    """The message boxes of process `pid` on screen now, with or without the focus."""
    application = accessibility._application(pid)
    boxes = []
    for window in accessibility._children(application) if application else []:
        try:
            if (window.get_role() == Role.ALERT
                    and window.get_state_set().contains(State.SHOWING)):
                boxes.append(accessibility.MessageBox(window))
        except GLib.Error:
            continue  # closed while it was read
    return boxes


class BadPhotosTest(NorviTestCase):
    def lay_out(self, photos):
        """Puts `photos` (name -> plain bytes, or None for a folder) into the photo folder
        in the stored (scrambled) form, alone; returns the folder's order, which is the
        catalogue's."""
        folder = self.folder.photo_folder
        shutil.rmtree(folder)
        os.mkdir(folder)
        for name, plain in photos.items():
            path = os.path.join(folder, name)
            if plain is None:
                os.mkdir(path)
            else:
                with open(path, "wb") as file:
                    file.write(scrambled(plain))
        return os.listdir(folder)

    def folder_contents(self):
        folder = self.folder.photo_folder
        contents = {}
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            if os.path.isdir(path):
                contents[name] = None
            else:
                with open(path, "rb") as file:
                    contents[name] = file.read()
        return contents

    def break_in_place(self, name, plain):
        """Rewrites a photo file in place: the folder's entries and their order stay."""
        with open(os.path.join(self.folder.photo_folder, name), "wb") as file:
            file.write(scrambled(plain))

    def solid_photos(self, count):
        """`count` photos of one solid colour each, name -> (plain bytes, colour)."""
        photos = {}
        for i, colour in enumerate(solid_photos.PALETTE[:count]):
            path = os.path.join(self.desktop.root, f"solid{i}.bmp")
            solid_photos.write_bmp(path, colour, PHOTO_SIDE, PHOTO_SIDE)
            with open(path, "rb") as file:
                photos[f"solid{i:02}.dat"] = (file.read(), colour)
        return photos

    def start_quick(self):
        norvi = self.start_in_tray(**QUICK_SHOW, **TEXTURES)
        self.windows = ShowWindows(self.desktop, norvi, DISPLAY_SIZE)
        return norvi

    def start_show(self, norvi):
        menu = self.desktop.open_tray_menu(norvi)
        self.desktop.choose(menu, START)

    def wait_for_notice(self, norvi, text, lines_seen):
        """Waits for a box with `text`, collecting every info panel line seen meanwhile
        into `lines_seen` (the panel scrolls: a line stays for a batch or so)."""
        def shown():
            if norvi.poll() is not None:
                raise AssertionError(f"norvi ended ({norvi.returncode}):\n"
                                     f"{self.desktop.program_log(norvi)}")
            lines_seen.update(memo_lines(norvi.pid) or [])
            return [box for box in shown_alerts(norvi.pid) if box.text == text]
        return self.desktop._wait(shown, f"the message {text}", SHOW_TIMEOUT)[0]

    def assert_above_display(self, box_text):
        """The box stands above the display window in the X stacking order."""
        x = self.desktop.x
        display = self.windows.display()
        self.assertIsNotNone(display, "the display window is not on screen")
        dialogs = [w for w in x.windows(pid=self.norvi.pid, viewable=True)
                   if x.window_type(w) == "_NET_WM_WINDOW_TYPE_DIALOG"]
        self.assertEqual(len(dialogs), 1, f"not one box for {box_text}: {dialogs}")
        stacking = x.stacking()
        self.assertGreater(stacking.index(x.top_level(dialogs[0])),
                           stacking.index(x.top_level(display[0])),
                           f"the box {box_text} is under the display window")

    def shown_colours(self, colours):
        """The photo colours that cover a fair patch of the display window now."""
        display = self.windows.display()
        if display is None:
            return set()
        box = display[1]
        areas = solid_photos.colour_areas(self.desktop.x.pixels(box), colours)
        least = 0.005 * box.width * box.height
        return {name for name, area in areas.items() if area >= least}

    def stop_by_the_mouse(self):
        spots = iter(POINTER_SPOTS * 1000)

        def stopped():
            self.desktop.x.move_pointer(*next(spots))
            return self.windows.display() is None
        self.desktop._wait(stopped, "the mouse to stop the show", SHOW_TIMEOUT)

    def test_broken_photos_are_told_once_and_the_show_goes_on_with_the_good_ones(self):
        # Fourteen entries: the first batch holds a broken photo at its third place and the
        # second at its third (after the first is set aside, the ninth entry).
        photos = self.solid_photos(13)
        order = self.lay_out({name: plain for name, (plain, _) in photos.items()}
                             | {"zz.dat": GOOD})
        first_broken, later_broken = order[2], order[8]
        self.break_in_place(first_broken, BROKEN["truncated"])
        self.break_in_place(later_broken, BROKEN["rle_overrun"])
        self.assertEqual(os.listdir(self.folder.photo_folder), order)
        good = {name: colour for name, (_, colour) in photos.items()
                if name not in (first_broken, later_broken)}
        before = self.folder_contents()

        self.norvi = norvi = self.start_quick()
        self.start_show(norvi)
        lines = set()
        # The first batch: reported in a notice over the show, which keeps drawing while the
        # notice is open.
        notice = self.wait_for_notice(norvi, TEXTURE_FAILED, lines)
        self.assert_above_display(TEXTURE_FAILED)
        self.desktop._wait(lambda: lines.update(memo_lines(norvi.pid) or []) or DRAWING in lines,
                           "the first batch to be drawn", SHOW_TIMEOUT)
        self.assertIn(named(first_broken), lines)
        seen = self.desktop._wait(lambda: self.shown_colours(good),
                                  "good photos on the display window", SHOW_TIMEOUT)
        self.assertTrue(seen <= set(good), seen)
        self.assertIsNotNone(self.windows.display(), "the notice stopped the show")
        # Pressed without a pointer or a key, which would stop the show.
        notice.press("OK")
        self.desktop._wait(notice.gone, "the notice to close", SHOW_TIMEOUT)

        # The next batch: its broken photo is reported in a notice of its own.
        notice = self.wait_for_notice(norvi, TEXTURE_FAILED, lines)
        self.assert_above_display(TEXTURE_FAILED)
        self.assertIn(named(later_broken), lines)
        self.assertEqual(sum(line.startswith("「") for line in lines), 2, lines)
        notice.press("OK")
        self.desktop._wait(notice.gone, "the notice to close", SHOW_TIMEOUT)
        self.stop_by_the_mouse()
        self.assert_still_running(norvi)
        self.desktop.tray_icon(norvi)

        # The next show: the same photos are neither tried nor reported again, and it draws
        # for at least two batches' time.
        self.start_show(norvi)
        self.desktop._wait(lambda: DRAWING in (memo_lines(norvi.pid) or []),
                           "the second show to draw", SHOW_TIMEOUT)
        until = time.monotonic() + 2 * BATCH_SECONDS + 2
        while time.monotonic() < until:
            self.assertEqual(shown_alerts(norvi.pid), [], "a message in the second show")
            panel = memo_lines(norvi.pid) or []
            self.assertFalse([line for line in panel if line.startswith("「")], panel)
            time.sleep(POLL_SECONDS)
        self.assertIsNotNone(self.windows.display(), "the second show ended")

        self.wait_for_placement_capture(norvi)
        norvi.send_signal(signal.SIGTERM)
        self.assertEqual(self.desktop.wait_for_exit(norvi), 0)
        # The photos stay as they were (the show's restored copy lives only while a
        # batch is built, so the folder is compared once the program has ended), and
        # nothing says the start had too few.
        self.assertEqual(self.folder_contents(), before, "the photo folder changed")
        self.assertEqual(self.folder.setting("ERRORMSG"), "")

    def test_each_kind_of_broken_photo_costs_only_itself(self):
        # Twelve entries make two batches, so the broken one is in the first or the second.
        for kind, plain in {**BROKEN, "folder": None}.items():
            with self.subTest(kind=kind):
                self.stop_programs()
                self.new_user()
                photos = {f"good{i:02}.dat": GOOD for i in range(11)}
                photos[f"{kind}.dat"] = plain
                self.lay_out(photos)
                before = self.folder_contents()
                self.norvi = norvi = self.start_quick()
                self.start_show(norvi)
                lines = set()
                notice = self.wait_for_notice(norvi, TEXTURE_FAILED, lines)
                self.desktop._wait(
                    lambda: lines.update(memo_lines(norvi.pid) or []) or named(f"{kind}.dat")
                    in lines, "the info panel to name the photo", SHOW_TIMEOUT)
                self.assertIsNotNone(self.windows.display(), "the show stopped")
                notice.press("OK")
                self.desktop._wait(notice.gone, "the notice to close", SHOW_TIMEOUT)
                self.assert_still_running(norvi)
                self.wait_for_placement_capture(norvi)
                norvi.send_signal(signal.SIGTERM)
                self.assertEqual(self.desktop.wait_for_exit(norvi), 0)
                # The next batch may be building while the show runs; once the program has
                # ended no restored copy is left and the folder is as it was.
                self.assertNotIn(TEMPORARY_PHOTO, os.listdir(self.folder.photo_folder))
                self.assertEqual(self.folder_contents(), before, "the photo folder changed")

    def test_too_few_good_photos_end_the_program_as_at_the_start_up(self):
        # Six entries, enough to start; one of them broken leaves five.
        order = self.lay_out({f"good{i}.dat": GOOD for i in range(L)})
        self.break_in_place(order[0], BROKEN["empty"])
        self.norvi = norvi = self.start_quick()
        self.start_show(norvi)
        lines = set()
        # The box says why: five photos left of the six a show needs, one unreadable.
        too_few = (f"{INIT_FAILED}\n写真のフォルダ「{self.folder.photo_folder}」で表示できる写真は"
                   f"{L - 1}枚です。1回の表示に{L}枚必要です。表示中に読み込めなかった写真が1枚あります。")
        box = self.wait_for_notice(norvi, too_few, lines)
        texts = [shown.text for shown in shown_alerts(norvi.pid)]
        self.assertIn(TEXTURE_FAILED, texts)
        self.assert_above_display_or_gone(too_few)
        self.assertEqual(self.folder.setting("ERRORMSG"), TOO_FEW)
        box.press("OK")
        self.assertEqual(self.desktop.wait_for_exit(norvi), 0)
        self.assertEqual(self.folder.setting("ERRORMSG"), TOO_FEW)

    def assert_above_display_or_gone(self, box_text):
        """A box shown while the display window is up stands above it."""
        x = self.desktop.x
        display = self.windows.display()
        if display is None:
            return
        stacking = x.stacking()
        for window in x.windows(pid=self.norvi.pid, viewable=True):
            if x.window_type(window) == "_NET_WM_WINDOW_TYPE_DIALOG":
                self.assertGreater(stacking.index(x.top_level(window)),
                                   stacking.index(x.top_level(display[0])),
                                   f"a box is under the display window ({box_text})")


if __name__ == "__main__":
    unittest.main()
