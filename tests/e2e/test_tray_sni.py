"""The tray icon on a StatusNotifier panel, a tray on the session bus, with no XEmbed tray
on the desktop: the item comes whether the panel or the program starts first, it carries
the program's title and menu, and its menu's items work. Without any tray the program
still runs its shows and says once how to reach its menu."""

import os
import unittest

from gi.repository import Gio, GLib

from desktop import DEFAULT_TIMEOUT
from scenario import LATE_SLACK, ScenarioCase
from test_menu import ANIMATION, DESKTOP, HELP, QUIT, SETTING, START, STARTUP, TITLE, VERINFO

PANEL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sni_panel.py")
WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"

# The tray menu, submenus as (caption, items), separators left out.
TRAY_MENU = [START, SETTING, (HELP, ["ヘルプを開く(&H)", "作者のブログを開く(&B)", VERINFO]),
             QUIT, "初期化ファイルを開く(&I)", ANIMATION, STARTUP, DESKTOP]
NO_TRAY = ("タスクトレイが見つからないため、星の絵のアイコンを表示できません。\n"
           "ノルビは動いています。しばらく操作しないと描画が始まり、描画中の画面を右クリックすると"
           "メニューが出ます。終了するときは、そのメニューの「アプリケーションの終了」を選んでください。\n"
           "タスクトレイが現れると、そこにアイコンも現れます。")
# No show by idleness within a test unless it asks for one.
QUIET = {"TIME1": 600}


def plain(label):
    """A label without its mnemonic mark: Qt's & is _ in a D-Bus menu."""
    return label.replace("&", "").replace("_", "")


def registered_item(call, pid):
    """(service, path) of the item that the process `pid` registered with the watcher,
    or None; call(service, path, interface, method, args, reply) asks over the bus."""
    items = call(WATCHER, WATCHER_PATH, "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", (WATCHER, "RegisteredStatusNotifierItems")), "(v)")[0]
    for item in items:
        service, path = item.split("/", 1)
        try:
            owner = call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                         GLib.Variant("(s)", (service,)), "(u)")[0]
        except GLib.Error:
            continue  # an item whose program has ended
        if owner == pid:
            return service, "/" + path
    return None


class StatusNotifierTrayTest(ScenarioCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.desktop.stop_tray()
        cls.bus = Gio.DBusConnection.new_for_address_sync(
            cls.desktop.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    @classmethod
    def tearDownClass(cls):
        cls.bus.close_sync(None)
        super().tearDownClass()

    # --- the bus -------------------------------------------------------------------------

    def call(self, service, path, interface, method, args=None, signature=None):
        reply = self.bus.call_sync(service, path, interface, method, args,
                                   GLib.VariantType(signature) if signature else None,
                                   Gio.DBusCallFlags.NO_AUTO_START, 10000, None)
        return reply.unpack()

    def property(self, service, path, interface, name):
        return self.call(service, path, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (interface, name)), "(v)")[0]

    def start_panel(self):
        """Starts the panel and waits until its host is registered with its watcher."""
        panel = self.desktop.start(PANEL)

        def host_registered():
            self.assertIsNone(panel.poll(), self.desktop.program_log(panel))
            try:
                return self.property(WATCHER, WATCHER_PATH, WATCHER,
                                     "IsStatusNotifierHostRegistered")
            except GLib.Error:
                return False  # the watcher's name is not taken yet
        self.wait_for(host_registered, "the panel's host", DEFAULT_TIMEOUT)
        return panel

    def norvi_item(self):
        """(service, path) of the item the program registered with the panel, or None."""
        self.assert_still_running(self.norvi)
        return registered_item(self.call, self.norvi.pid)

    def wait_for_item(self):
        return self.wait_for(self.norvi_item, "the program's item on the panel", DEFAULT_TIMEOUT)

    def menu_layout(self, service, menu_path):
        """The item's menu as (id, label, submenu) rows, separators left out."""
        # A panel tells the menu that it is about to open it, as the program's own menu
        # does.
        self.call(service, menu_path, MENU, "AboutToShow", GLib.Variant("(i)", (0,)), "(b)")
        _, root = self.call(service, menu_path, MENU, "GetLayout",
                            GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")

        def rows(node):
            _, _, children = node
            return [(child[0], child[1].get("label", ""), rows(child))
                    for child in children if child[1].get("type") != "separator"]
        return rows(root)

    def start_program(self, **settings):
        """Starts norvi with the scenario settings; returns once it runs (it reports the
        window placements), with or without a tray."""
        self.settings = {**self.SETTINGS, **settings}
        self.folder.set_settings(**{**self.TRAY_START, **self.settings})
        self.norvi = self.start_norvi()
        self._memo = None
        self.wait_for_placement_capture(self.norvi)
        return self.norvi

    # --- the tests -----------------------------------------------------------------------

    def test_panel_after_the_program_gets_the_item_with_title_and_working_menu(self):
        self.start_program(**QUIET)
        self.start_panel()
        service, path = self.wait_for_item()

        self.assertEqual(self.property(service, path, ITEM, "Title"), "ノルビ")
        self.assertEqual(self.property(service, path, ITEM, "ToolTip")[2], TITLE)
        menu_path = self.property(service, path, ITEM, "Menu")
        layout = self.menu_layout(service, menu_path)
        shown = [plain(label) if not submenu else
                 (plain(label), [plain(sub_label) for _, sub_label, _ in submenu])
                 for _, label, submenu in layout]
        expected = [plain(entry) if isinstance(entry, str) else
                    (plain(entry[0]), [plain(sub) for sub in entry[1]]) for entry in TRAY_MENU]
        self.assertEqual(shown, expected)

        # Chosen on the panel, the start item starts a show.
        start_id = next(i for i, label, _ in layout if plain(label) == plain(START))
        self.call(service, menu_path, MENU, "Event",
                  GLib.Variant("(isvu)", (start_id, "clicked", GLib.Variant("i", 0), 0)))
        self.wait_for_show(LATE_SLACK + 10)

    def test_panel_before_the_program_gets_the_item(self):
        self.start_panel()
        self.start_program(**QUIET)
        service, path = self.wait_for_item()
        self.assertEqual(self.property(service, path, ITEM, "Title"), "ノルビ")

    def test_without_any_tray_the_user_is_told_and_shows_still_come(self):
        self.start_program(TIME1=3)
        self.touch()
        box = self.desktop.wait_for_message(self.norvi, DEFAULT_TIMEOUT + 10)
        self.assertEqual((box.caption, box.text), (TITLE, NO_TRAY))
        # The notice holds nothing up: the show comes by idleness with it open.
        self.wait_for_show(self.time1 + LATE_SLACK + 10)
        self.assertFalse(box.gone())


if __name__ == "__main__":
    unittest.main()
