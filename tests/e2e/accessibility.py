"""Reading what the programs show, over AT-SPI.

Qt exposes a message box as an `alert` whose name is its caption (or its text when the
caption is empty) and whose labels hold the text; a popup menu as a `popup menu` whose
children are its items. A tray menu is not among its application's children, so it is
caught by the `object:state-changed:showing` event as it opens.

Buttons and menu items can also be pressed through their accessible action, as a screen
reader's user does (`press`): no input goes through the X server then, so the program's
idle counter does not see it.

The process must have DBUS_SESSION_BUS_ADDRESS and AT_SPI_BUS_ADDRESS of the desktop in
its environment before `connect`.
"""

import os
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

State = Atspi.StateType
Role = Atspi.Role


_connected_once = False
_action_bus = None


def connect():
    global _connected_once
    # After atspi_exit, libatspi's object tables are gone and a second init crashes.
    if _connected_once:
        raise RuntimeError("this process has already read one desktop over AT-SPI; "
                           "libatspi cannot connect to another one")
    _connected_once = True
    Atspi.init()


def disconnect():
    global _action_bus
    _pump()
    Atspi.exit()
    if _action_bus is not None:
        _action_bus.close_sync(None)
        _action_bus = None


def _pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def _states(accessible):
    try:
        return accessible.get_state_set()
    except GLib.Error:
        return None


def _children(accessible):
    try:
        return [accessible.get_child_at_index(i) for i in range(accessible.get_child_count())]
    except GLib.Error:
        return []


def _fresh(accessible):
    """The accessible with nothing cached: cached states and children would only be kept
    up to date by events, which are not processed while polling."""
    try:
        if accessible.get_role() in (Role.DESKTOP_FRAME, Role.APPLICATION):
            accessible.set_cache_mask(Atspi.Cache.NONE)
        accessible.clear_cache()
    except GLib.Error:
        pass
    return accessible


def _application(pid):
    desktop = Atspi.get_desktop(0)
    _fresh(desktop)
    for application in _children(desktop):
        try:
            if application and application.get_process_id() == pid:
                return _fresh(application)
        except GLib.Error:
            continue  # an application that just ended
    return None


def _center(accessible):
    extents = accessible.get_extents(Atspi.CoordType.SCREEN)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def _without_mnemonic(text):
    return text.replace("&", "")


PRESS = "Press"


def action_index(accessible, name=PRESS):
    """The index of the accessible's action `name`, or None."""
    try:
        with warnings.catch_warnings():
            # Deprecated in the binding, whose replacement it does not offer.
            warnings.simplefilter("ignore", DeprecationWarning)
            names = [Atspi.Action.get_action_name(accessible, i)
                     for i in range(Atspi.Action.get_n_actions(accessible))]
    except GLib.Error:
        return None
    return names.index(name) if name in names else None


def press(accessible, index=None, wait=False):
    """Does the accessible's "Press" action (its action `index`, when known: then the
    program is asked nothing before). The program answers an action once its handler has
    returned, and a handler that asks a question returns only when the question has been
    answered: so unless `wait` is given, the call goes out on a connection of its own as
    a message that wants no answer, and this returns at once. With `wait`, it returns
    once the program has handled the press."""
    global _action_bus
    if index is None:
        index = action_index(accessible)
        if index is None:
            raise AssertionError(f"{accessible.get_name()!r} has no action {PRESS}")
    if wait:
        try:
            Atspi.Action.do_action(accessible, index)
        except GLib.Error as error:
            raise AssertionError(f"{accessible.get_name()!r} was not pressed: {error}") from None
        return
    if _action_bus is None:
        _action_bus = Gio.DBusConnection.new_for_address_sync(
            os.environ["AT_SPI_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    message = Gio.DBusMessage.new_method_call(accessible.app.bus_name, accessible.path,
                                              "org.a11y.atspi.Action", "DoAction")
    message.set_body(GLib.Variant("(i)", (index,)))
    message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
    _action_bus.send_message(message, Gio.DBusSendMessageFlags.NONE)
    _action_bus.flush_sync(None)


def active_alert(pid):
    """The message box of process `pid` that has the focus, or None."""
    application = _application(pid)
    if application is None:
        return None
    for window in _children(application):
        try:
            states = window.get_state_set()
            if (window.get_role() == Role.ALERT and states.contains(State.SHOWING)
                    and states.contains(State.ACTIVE)):
                return MessageBox(window)
        except GLib.Error:
            continue  # a window that closed while it was read
    return None


class MessageBox:
    def __init__(self, alert):
        self._alert = alert
        labels = [c.get_name() for c in _children(alert) if c.get_role() == Role.LABEL]
        texts = [text for text in labels if text]
        self.text = texts[0] if texts else ""
        name = alert.get_name()
        self.caption = "" if name == self.text else name
        self._buttons = [b for b in self._descendants(alert) if b.get_role() == Role.PUSH_BUTTON]
        self.buttons = [b.get_name() for b in self._buttons]

    @staticmethod
    def _descendants(accessible):
        for child in _children(accessible):
            yield child
            yield from MessageBox._descendants(child)

    def _button(self, label):
        for button, name in zip(self._buttons, self.buttons):
            if name.startswith(label):
                return button
        raise AssertionError(f"the message box \"{self.text}\" has no button {label!r}; "
                             f"its buttons: {self.buttons}")

    def button_center(self, label):
        return _center(self._button(label))

    def press(self, label):
        """Presses the button whose label starts with `label` through its action."""
        press(self._button(label))

    def gone(self):
        states = _states(_fresh(self._alert))
        return states is None or states.contains(State.DEFUNCT) or not states.contains(
            State.SHOWING)

    def __repr__(self):
        return f"MessageBox(caption={self.caption!r}, text={self.text!r})"


class MenuItem:
    def __init__(self, accessible):
        states = _states(accessible)
        self.text = accessible.get_name()
        self.enabled = bool(states and states.contains(State.ENABLED))
        self.checked = bool(states and states.contains(State.CHECKED))
        self.center = _center(accessible)
        self._accessible = accessible
        self._press_index = None

    def find_action(self):
        """Asks for the item's press action now, so that `press` asks the program nothing
        before it presses: a program that is busy may answer only now and then."""
        if self._press_index is None:
            self._press_index = action_index(self._accessible)
            if self._press_index is None:
                raise AssertionError(f"the menu item {self.text!r} has no action {PRESS}")
        return self

    def press(self, wait=False):
        """Chooses the item through its action (see `press`); the menu stays open."""
        press(self._accessible, self.find_action()._press_index, wait)

    def __repr__(self):
        flags = ("" if self.enabled else " disabled") + (" checked" if self.checked else "")
        return f"<{self.text}{flags}>"


class Menu:
    def __init__(self, accessible):
        self._accessible = accessible
        self.items = [MenuItem(c) for c in _children(_fresh(accessible))
                      if c.get_role() == Role.MENU_ITEM]

    def showing(self):
        states = _states(_fresh(self._accessible))
        return bool(states and states.contains(State.SHOWING)
                    and not states.contains(State.DEFUNCT))

    def texts(self):
        return [item.text for item in self.items]

    def item(self, text):
        wanted = _without_mnemonic(text)
        for item in self.items:
            if _without_mnemonic(item.text) == wanted:
                return item
        raise AssertionError(f"the menu has no item {text!r}; its items: {self.texts()}")

    def item_center(self, text):
        return self.item(text).center

    def press(self, text, wait=False):
        self.item(text).press(wait)

    def refreshed(self):
        """The same menu, its items' states read anew."""
        return Menu(self._accessible)


class MenuWatch:
    """Catches the popup menu that process `pid` shows while the watch is open."""

    def __init__(self, pid):
        self._pid = pid
        self._shown = None
        self._listener = Atspi.EventListener.new(self._on_showing)

    def __enter__(self):
        _pump()  # events from before the watch must not count
        self._listener.register("object:state-changed:showing")
        return self

    def __exit__(self, *exc):
        self._listener.deregister("object:state-changed:showing")
        return False

    def _on_showing(self, event):
        try:
            if (event.detail1 == 1 and event.source.get_role() == Role.POPUP_MENU
                    and event.source.get_process_id() == self._pid):
                self._shown = event.source
        except GLib.Error:
            pass

    def menu(self):
        _pump()
        if self._shown is None:
            return None
        menu = Menu(self._shown)
        opened_menus.append(menu)
        return menu


# The menus that watches have caught, for closing them again.
opened_menus = []


def showing_menus():
    """The caught menus that are still open (the others are forgotten)."""
    opened_menus[:] = [menu for menu in opened_menus if menu.showing()]
    return list(opened_menus)


def hold_menu_events():
    """Keeps a listener for "showing" events registered from now on; returns it, to be
    kept. Qt's accessibility bridge sends an event only when some listener wants it, and
    the first program on a fresh desktop can miss the registration that the tray menu
    watch makes just before its click: the menu opens, unseen. A listener registered
    before the program starts is found by the bridge when it sets up."""
    listener = Atspi.EventListener.new(lambda event: None)
    listener.register("object:state-changed:showing")
    return listener
