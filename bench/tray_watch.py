"""When a program's icon appears in the tray, seen from outside: the window tree below
trayer's panel, read through Xlib in this process, so that looking every millisecond
costs no process start and barely disturbs the program being timed."""

import ctypes
import ctypes.util
import time

IS_VIEWABLE = 2
XA_CARDINAL = 6

_x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
_Window = ctypes.c_ulong
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(_Window),
                            ctypes.POINTER(_Window), ctypes.POINTER(ctypes.POINTER(_Window)),
                            ctypes.POINTER(ctypes.c_uint)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, _Window, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
    ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_void_p)]


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p), ("root", _Window),
                ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, _Window,
                                      ctypes.POINTER(_WindowAttributes)]

# A window that goes away between two requests raises an X error; Xlib's default
# handler would end this process.
_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_errors = _ErrorHandler(lambda display, event: 0)
_x11.XSetErrorHandler(_ignore_errors)


class TrayWatch:
    def __init__(self, display_name, panel):
        self._display = _x11.XOpenDisplay(display_name.encode())
        if not self._display:
            raise AssertionError(f"cannot open the display {display_name}")
        self._panel = int(panel)
        self._pid_atom = _x11.XInternAtom(self._display, b"_NET_WM_PID", False)

    def close(self):
        if self._display:
            _x11.XCloseDisplay(self._display)
            self._display = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _children(self, window):
        root, parent = _Window(), _Window()
        children = ctypes.POINTER(_Window)()
        count = ctypes.c_uint()
        if not _x11.XQueryTree(self._display, window, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return []
        found = [children[i] for i in range(count.value)]
        if children:
            _x11.XFree(children)
        return found

    def _pid(self, window):
        actual_type, actual_format = ctypes.c_ulong(), ctypes.c_int()
        items, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if _x11.XGetWindowProperty(self._display, window, self._pid_atom, 0, 1, False,
                                   XA_CARDINAL, ctypes.byref(actual_type),
                                   ctypes.byref(actual_format), ctypes.byref(items),
                                   ctypes.byref(after), ctypes.byref(data)) != 0:
            return None
        try:
            if items.value != 1 or actual_format.value != 32:
                return None
            # Format 32 data comes as C longs.
            return ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[0]
        finally:
            if data:
                _x11.XFree(data)

    def _viewable(self, window):
        attributes = _WindowAttributes()
        if not _x11.XGetWindowAttributes(self._display, window, ctypes.byref(attributes)):
            return False
        return attributes.map_state == IS_VIEWABLE

    def icon(self, pid):
        """The state of the program's icon in the panel now: None (not embedded),
        "embedded" or "viewable"."""
        pending = [self._panel]
        while pending:
            for child in self._children(pending.pop()):
                if self._pid(child) == pid:
                    return "viewable" if self._viewable(child) else "embedded"
                pending.append(child)
        return None

    def time_icon(self, pid, started, running, timeout=30.0, interval=0.001):
        """Seconds from `started` (time.monotonic) until the icon was embedded and until
        it was viewable, looking every `interval`; `running()` says whether the program
        still runs."""
        embedded = None
        deadline = started + timeout
        while time.monotonic() < deadline:
            state = self.icon(pid)
            now = time.monotonic()
            if state and embedded is None:
                embedded = now - started
            if state == "viewable":
                return embedded, now - started
            if not running():
                raise AssertionError("the program ended before its tray icon appeared")
            time.sleep(interval)
        raise AssertionError(f"no tray icon after {timeout:.0f} s")
