"""The show's windows as a person handles them: the display window moved and resized and
the info panel moved are where the next show puts them; a right click on the display
window opens the tray's menu; the window manager's close stops the show and leaves the
program in the tray."""

import unittest

from scenario import (ASK_QUIT, LATE_SLACK, QUIT, START, STARTED, STOP_TAIL, TICK,
                      ScenarioCase)
from show_view import ShowWindows

SETTING = "設定(&S)"
STARTUP = "スタートアップに登録(&R)"
YES = "はい"
# Where the person puts the windows: elsewhere and, for the display window, larger.
DISPLAY_MOVED_TO = (200, 300)
DISPLAY_SIZED_TO = (640, 400)
PANEL_MOVED_TO = (900, 600)


class ShowWindowTest(ScenarioCase):
    SETTINGS = {**ScenarioCase.SETTINGS, "TIME1": 600}

    def start_show(self):
        self.choose_from_tray(START)
        self.wait_for_show(LATE_SLACK + 5)
        self.wait_for_drawing()
        return ShowWindows(self.desktop, self.norvi,
                           (int(self.settings["F1W"]), int(self.settings["F1H"])))

    def quit_from_tray(self):
        self.choose_from_tray(QUIT)
        box = self.desktop.wait_for_message(self.norvi)
        self.assertEqual(box.text, ASK_QUIT)
        self.desktop.answer(box, YES)
        self.assertEqual(self.desktop.wait_for_exit(self.norvi), 0)

    def test_moved_and_resized_windows_are_where_the_next_show_puts_them(self):
        self.start_scenario()
        windows = self.start_show()
        display, _ = windows.display()
        panel, _ = windows.panel()
        x = self.desktop.x
        # The panel is a managed tool window with its caption in a title bar, kept above the
        # display window as its transient, and never takes the keyboard.
        self.assertEqual((x.window_type(panel), x.transient_for(panel), x.takes_focus(panel)),
                         ("_NET_WM_WINDOW_TYPE_UTILITY", display, False))
        self.assertNotEqual(x.top_level(panel), panel, "the info panel is not managed")
        self.assertGreater(x.frame_extents(panel)[2], 0, "the info panel has no title bar")
        # What a person does with the frame's edges and title bar, and a tool with xdotool
        # windowsize and windowmove; no input reaches the show, which goes on.
        x.configure(display, width=DISPLAY_SIZED_TO[0], height=DISPLAY_SIZED_TO[1])
        x.configure(display, x=DISPLAY_MOVED_TO[0], y=DISPLAY_MOVED_TO[1])
        x.configure(panel, x=PANEL_MOVED_TO[0], y=PANEL_MOVED_TO[1])
        # The display window is known by its size.
        self.settings.update({"F1W": DISPLAY_SIZED_TO[0], "F1H": DISPLAY_SIZED_TO[1]})

        looked = []

        def placed():
            # Twice the same: the window manager has done moving and resizing.
            looked[:] = [*looked[-1:], (x.frame_box(display), x.frame_box(panel))]
            (frame, panel_frame), *_ = looked
            settled = len(looked) == 2 and looked[0] == looked[1]
            moved = (frame and (frame.x, frame.y) != (0, 0) and panel_frame
                     and (panel_frame.x, panel_frame.y) == PANEL_MOVED_TO)
            return settled and moved and (frame, panel_frame)
        frame, panel_frame = self.wait_for(placed, "the windows in their new places", 20)
        own = x.geometry(display)
        shown_panel = x.geometry(panel)
        self.assertEqual((own.width, own.height), DISPLAY_SIZED_TO)
        # Kept as the settings give them: each frame's corner and inner size.
        expected = {"F1LEFT": frame.x, "F1TOP": frame.y, "F1W": own.width, "F1H": own.height,
                    "F3LEFT": panel_frame.x, "F3TOP": panel_frame.y,
                    "F3W": shown_panel.width, "F3H": shown_panel.height}
        self.wait_for_placement_capture(self.norvi, expected)
        self.assertTrue(self.showing(), "moving the windows stopped the show")

        self.quit_from_tray()
        values = self.folder.settings()
        self.assertEqual({key: values[key] for key in expected},
                         {key: str(value) for key, value in expected.items()})

        # The next start, and its show, put the windows there again.
        self.norvi = self.start_norvi()
        self._memo = None
        self.desktop.tray_icon(self.norvi)
        windows = self.start_show()
        display, again = windows.display()
        self.assertEqual((x.frame_box(display), again), (frame, own))
        self.assertEqual(windows.panel()[1], shown_panel)

    def test_right_click_on_the_display_window_opens_the_menu_of_a_running_show(self):
        self.start_scenario(KAKUDO="0")
        tray_menu = self.desktop.open_tray_menu(self.norvi)
        texts = tray_menu.texts()
        self.desktop.close_menus()
        windows = self.start_show()
        _, box = windows.display()

        menu = self.desktop.open_menu_at(self.norvi, *box.center)
        self.assertEqual(menu.texts(), texts)
        states = {text: menu.item(text).enabled for text in (START, SETTING, QUIT, STARTUP)}
        # As in the tray during a show: no second show, no settings; quitting is offered.
        self.assertEqual(states, {START: False, SETTING: False, QUIT: True, STARTUP: True})

        # Chosen there, quitting asks and ends the program, show and all.
        self.desktop.choose(menu, QUIT)
        box = self.desktop.wait_for_message(self.norvi)
        self.assertEqual(box.text, ASK_QUIT)
        self.desktop.answer(box, YES)
        self.assert_ended_cleanly(self.norvi)
        self.assertEqual(self.folder.setting("KAKUDO"), f"{0:f}")

    def test_window_managers_close_stops_the_show_and_the_program_stays_in_the_tray(self):
        self.start_scenario(TIME1=3)
        self.touch()
        self.wait_for_show(self.time1 + LATE_SLACK + 5)
        self.wait_for_drawing()
        display = self.display_window()

        # The close button of the frame, or a pager's close: no input.
        self.desktop.x.request_close(display)
        stopped = self.wait_for_stop(LATE_SLACK + 5)
        lines = self.wait_for(
            lambda: (lambda seen: seen[-len(STOP_TAIL):] == STOP_TAIL and seen)(self.lines()),
            "the info panel to report the stop", 10)
        # Stopped for the close alone: the line before the stop's own is the drawing one.
        self.assertEqual(lines[-len(STOP_TAIL) - 1:], [STARTED, *STOP_TAIL], lines)
        self.assert_still_running(self.norvi)
        self.desktop.tray_icon(self.norvi)

        # Back to waiting in the tray: the idle time counts anew from the stop.
        shown = self.wait_for_show(self.time1 + LATE_SLACK + 5)
        self.assert_came_between(shown, stopped, self.time1, self.time1 + TICK,
                                 "the next show after the close")


if __name__ == "__main__":
    unittest.main()
