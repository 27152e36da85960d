"""The desktop's X server, read and driven from this process through python-xlib.

Window lookups, geometry, pixels and input cost a round trip each instead of a process
start (xdotool, xwininfo), so the tests can poll without competing for the processor
with the program they watch. Input goes through the XTEST extension, as xdotool gives
it: the server's idle counter, which the program reads, sees it.

Windows are X ids (ints). A window that goes away between two requests is taken as gone,
never as an error of the test.
"""

import select
import time
from dataclasses import dataclass

from Xlib import X, XK, Xatom, Xutil, display, error
from Xlib.ext import xtest
from Xlib.protocol import event

# What xdotool waits between a button's press and release, and between two keys.
CLICK_PAUSE = 0.012
KEY_PAUSE = 0.012
# Two clicks of a button this close in time and place make a double click (Qt's default
# interval is 400 ms, and a person's hand is slower anyway).
DOUBLE_CLICK_SECONDS = 0.5
DOUBLE_CLICK_DISTANCE = 5


@dataclass(frozen=True)
class Box:
    x: int
    y: int
    width: int
    height: int

    @property
    def center(self):
        return self.x + self.width // 2, self.y + self.height // 2

    def left_half(self):
        return Box(self.x, self.y, self.width // 2, self.height)

    def right_half(self):
        half = self.width // 2
        return Box(self.x + half, self.y, self.width - half, self.height)


class XServer:
    def __init__(self, name):
        self._display = display.Display(name)
        # Errors of requests without a reply (a window closed meanwhile) arrive later and
        # would only be printed.
        self._display.set_error_handler(lambda *args: None)
        self._root = self._display.screen().root
        self.root = self._root.id
        self._atoms = {}
        self._last_click = None  # (button, x, y, time.monotonic())

    def close(self):
        self._display.close()

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self._display.intern_atom(name)
        return self._atoms[name]

    def _window(self, window):
        return self._display.create_resource_object("window", window)

    def _property(self, window, name, kind=X.AnyPropertyType):
        try:
            found = self._window(window).get_full_property(self.atom(name), kind)
        except error.XError:
            return None
        return found.value if found is not None else None

    # --- the window tree -----------------------------------------------------------------

    def children(self, window):
        """The window's children from the bottom of the stack to the top."""
        try:
            return [child.id for child in self._window(window).query_tree().children]
        except error.XError:
            return []

    def parent(self, window):
        try:
            return self._window(window).query_tree().parent.id
        except error.XError:
            return None

    def descendants(self, window):
        pending = [window]
        while pending:
            for child in self.children(pending.pop()):
                yield child
                pending.append(child)

    def pid(self, window):
        value = self._property(window, "_NET_WM_PID", Xatom.CARDINAL)
        return int(value[0]) if value is not None and len(value) else None

    def title(self, window):
        value = self._property(window, "_NET_WM_NAME", self.atom("UTF8_STRING"))
        if value is None:
            value = self._property(window, "WM_NAME")
        if value is None:
            return None
        return value.decode(errors="replace") if isinstance(value, bytes) else str(value)

    def instance_name(self, window):
        """The first part of WM_CLASS (what xdotool's --classname matches)."""
        value = self._property(window, "WM_CLASS", Xatom.STRING)
        return value.split(b"\0")[0].decode(errors="replace") if value else None

    def override_redirect(self, window):
        """Whether the window is one no window manager handles (a menu, a tooltip)."""
        try:
            return bool(self._window(window).get_attributes().override_redirect)
        except error.XError:
            return False

    def viewable(self, window):
        try:
            return self._window(window).get_attributes().map_state == X.IsViewable
        except error.XError:
            return False

    def stays_mapped(self, window, until):
        """Waits until `until` (monotonic) for the server to report the window unmapped or
        destroyed; True when it stayed on the screen all that time. It blocks on the
        connection for the event, so nothing is looked at in between."""
        try:
            self._window(window).change_attributes(event_mask=X.StructureNotifyMask)
            self._display.sync()
        except error.XError:
            return False
        # Gone before the server was asked about it.
        if not self.viewable(window):
            return False
        while True:
            while self._display.pending_events():
                report = self._display.next_event()
                if (report.type in (X.UnmapNotify, X.DestroyNotify)
                        and report.window.id == window):
                    return False
            remaining = until - time.monotonic()
            if remaining <= 0:
                return True
            select.select([self._display.fileno()], [], [], remaining)

    def windows(self, pid=None, title=None, instance=None, viewable=False, under=None):
        """The windows below `under` (the root) that match everything given."""
        found = []
        for window in self.descendants(self.root if under is None else under):
            if pid is not None and self.pid(window) != pid:
                continue
            if title is not None and self.title(window) != title:
                continue
            if instance is not None and self.instance_name(window) != instance:
                continue
            if viewable and not self.viewable(window):
                continue
            found.append(window)
        return found

    def window_type(self, window):
        value = self._property(window, "_NET_WM_WINDOW_TYPE", Xatom.ATOM)
        if not value:
            return None
        return self._display.get_atom_name(value[0])

    def transient_for(self, window):
        """The window that WM_TRANSIENT_FOR names, or None."""
        value = self._property(window, "WM_TRANSIENT_FOR", Xatom.WINDOW)
        return int(value[0]) if value is not None and len(value) else None

    def takes_focus(self, window):
        """Whether the window asks for the keyboard (the input field of its WM_HINTS)."""
        try:
            hints = self._window(window).get_wm_hints()
        except error.XError:
            return None
        return bool(hints is None or not hints.flags & Xutil.InputHint or hints.input)

    def geometry(self, window):
        """The window's box on the screen, without a window manager's frame; None once it
        has gone."""
        try:
            own = self._window(window).get_geometry()
            origin = self._root.translate_coords(self._window(window), 0, 0)
        except error.XError:
            return None
        return Box(origin.x, origin.y, own.width, own.height)

    def frame_extents(self, window):
        """The window manager's frame around the window: left, right, top, bottom."""
        value = self._property(window, "_NET_FRAME_EXTENTS", Xatom.CARDINAL)
        return tuple(int(v) for v in value) if value is not None and len(value) == 4 else (
            0, 0, 0, 0)

    def frame_box(self, window):
        """The window's box with the window manager's frame around it."""
        extents = self.frame_extents(window)
        box = self.geometry(window)
        if box is None:
            return None
        left, right, top, bottom = extents
        return Box(box.x - left, box.y - top, box.width + left + right,
                   box.height + top + bottom)

    def top_level(self, window):
        """The child of the root that holds `window` (a window manager's frame, or the
        window itself when it is unmanaged)."""
        while True:
            parent = self.parent(window)
            if parent is None or parent == self.root:
                return window
            window = parent

    def stacking(self):
        """The root's children from the bottom of the stack to the top."""
        return self.children(self.root)

    def active_window(self):
        value = self._property(self.root, "_NET_ACTIVE_WINDOW", Xatom.WINDOW)
        return int(value[0]) if value is not None and len(value) else None

    def window_manager_running(self):
        return bool(self._property(self.root, "_NET_SUPPORTING_WM_CHECK", Xatom.WINDOW))

    # --- pixels --------------------------------------------------------------------------

    def pixels(self, box):
        """The screen's pixels in `box` as RGB bytes, row by row."""
        image = self._root.get_image(box.x, box.y, box.width, box.height, X.ZPixmap,
                                     0xFFFFFFFF)
        data = image.data
        if len(data) != 4 * box.width * box.height:
            raise AssertionError(f"unexpected pixel format: {len(data)} bytes for {box}")
        # 24-bit colour in 32-bit pixels, blue first.
        rgb = bytearray(3 * box.width * box.height)
        rgb[0::3] = data[2::4]
        rgb[1::3] = data[1::4]
        rgb[2::3] = data[0::4]
        return bytes(rgb)

    # --- input ---------------------------------------------------------------------------

    def pointer_free(self):
        """Whether no client holds the pointer (a menu does while it is open): tried by
        grabbing it for an instant."""
        status = self._root.grab_pointer(False, X.ButtonPressMask, X.GrabModeAsync,
                                         X.GrabModeAsync, X.NONE, X.NONE, X.CurrentTime)
        if status == X.GrabSuccess:
            self._display.ungrab_pointer(X.CurrentTime)
            self._display.sync()
            return True
        return False

    def _keycode(self, name):
        keysym = XK.string_to_keysym(name)
        if keysym == X.NoSymbol and name.lower() == "shift":
            keysym = XK.XK_Shift_L
        code = self._display.keysym_to_keycode(keysym)
        if not code:
            raise AssertionError(f"no key {name!r} on this keyboard")
        return code

    def _fake(self, kind, **fields):
        xtest.fake_input(self._display, kind, **fields)
        # Returns once the server has handled it.
        self._display.sync()

    def move_pointer(self, x, y):
        self._fake(X.MotionNotify, x=x, y=y)

    def button_down(self, button=1):
        self._fake(X.ButtonPress, detail=button)

    def button_up(self, button=1):
        self._fake(X.ButtonRelease, detail=button)

    def click(self, x, y, button=1):
        """A single click: one that would make a double click with the last is held back
        until it no longer would."""
        if self._last_click is not None:
            last_button, last_x, last_y, at = self._last_click
            if (last_button == button and abs(last_x - x) <= DOUBLE_CLICK_DISTANCE
                    and abs(last_y - y) <= DOUBLE_CLICK_DISTANCE):
                time.sleep(max(0.0, at + DOUBLE_CLICK_SECONDS - time.monotonic()))
        self.move_pointer(x, y)
        self.button_down(button)
        time.sleep(CLICK_PAUSE)
        self.button_up(button)
        self._last_click = (button, x, y, time.monotonic())

    def key_down(self, name):
        self._fake(X.KeyPress, detail=self._keycode(name))

    def key_up(self, name):
        self._fake(X.KeyRelease, detail=self._keycode(name))

    def key(self, *names, pause=KEY_PAUSE):
        """Presses and releases each key in turn (X keysym names: "Right", "Escape")."""
        for name in names:
            self.key_down(name)
            self.key_up(name)
            time.sleep(pause)

    # --- what a window manager or a tool does to windows ---------------------------------

    def request_close(self, window):
        """Asks the window manager to close the window, as its close button or a pager
        does (_NET_CLOSE_WINDOW)."""
        message = event.ClientMessage(window=self._window(window),
                                      client_type=self.atom("_NET_CLOSE_WINDOW"),
                                      data=(32, [X.CurrentTime, 2, 0, 0, 0]))
        self._root.send_event(message, event_mask=X.SubstructureRedirectMask
                              | X.SubstructureNotifyMask)
        self._display.sync()

    def configure(self, window, **changes):
        """Moves or resizes the window as xdotool's windowmove and windowsize do: a request
        the window manager carries out for a managed window."""
        self._window(window).configure(**changes)
        self._display.sync()
