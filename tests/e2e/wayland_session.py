"""Headless Wayland desktops for end-to-end tests: GNOME's compositor (mutter) and sway,
each with its XWayland and a private D-Bus session bus.

Programs under test stay X clients (QT_QPA_PLATFORM=xcb) of the compositor's XWayland,
which has no screen-saver extension: only the compositor knows how long the user has
been idle. Each session reports that, and makes input that the compositor counts as the
user's:

- `MutterSession`: the idle time from org.gnome.Mutter.IdleMonitor; input through
  Mutter's remote desktop API. XTEST input into its XWayland does not count as activity.
- `SwaySession`: "idle" and "resumed" notifications of the idle protocol sway offers
  (org_kde_kwin_idle; ext_idle_notify_v1 where a compositor has it); input through a
  virtual pointer (zwlr_virtual_pointer_v1), spoken by `WaylandClient`.

Sway will not run as root: then it runs as the system user `SESSION_USER` (made on first
use), and this process's user is let into its XWayland, which otherwise admits only
clients of sway's own user.

Leaving the context stops every process the session started (each leads a process group),
even when a test failed; should the test process itself be killed, the kernel sends them
SIGTERM. A compositor that cannot start fails the test with what it wrote.
"""

import os
import pwd
import shutil
import socket
import struct
import subprocess
import tempfile
import time

from gi.repository import Gio, GLib
from Xlib import error as xerror

from desktop import (DEFAULT_TIMEOUT, Desktop, StartedInWith, as_user, spawn_group,
                     start_with_pipe, stop_process_group, system_user, wait_until)
from xserver import XServer

SESSION_USER = "norvi-e2e"
# Where a compositor's first client writes the environment it got (NUL-separated).
CLIENT_ENV_FILE = "client.env"
LOG_TAIL_LINES = 40

IDLE_MONITOR = ("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                "org.gnome.Mutter.IdleMonitor")
REMOTE_DESKTOP = ("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                  "org.gnome.Mutter.RemoteDesktop")
REMOTE_DESKTOP_SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
SHIFT_KEYSYM = 0xFFE1


def _installed(program, package):
    if shutil.which(program) is None:
        raise AssertionError(f"{program} is not installed (package {package}; "
                             f"tools/install-packages.sh --with-tests installs it)")


def _session_user():
    """The user the compositor runs as: this one, unless that is root."""
    if os.geteuid() != 0:
        return pwd.getpwuid(os.geteuid()).pw_name
    # A named user: XWayland admits its own user by name only.
    return system_user(SESSION_USER, "to run sway")


def live_group_members(group):
    """The processes of a process group that have not ended (zombies have)."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # After the name in parentheses: state, parent, process group.
                fields = stat.read().rsplit(")", 1)[1].split()
        except (FileNotFoundError, ProcessLookupError, IndexError):
            continue
        if fields[0] != "Z" and int(fields[2]) == group:
            members.append(int(entry))
    return members


class WaylandSession(StartedInWith):
    """What both compositors share: folders, the private bus, processes, client env."""

    compositor = "compositor"

    def __init__(self, width=1280, height=1024):
        self.size = (width, height)
        self.root = None
        self.env = {}
        self._processes = {}  # Popen -> name; each leads its own process group

    # --- life cycle ---------------------------------------------------------------------

    def _start(self):
        self.root = tempfile.mkdtemp(prefix=f"norvi-{self.compositor}-")
        # A compositor running as another user reaches its own folders below.
        os.chmod(self.root, 0o711)
        self.logs = os.path.join(self.root, "logs")
        os.mkdir(self.logs)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "GSETTINGS_BACKEND": "memory",
            **Desktop.user_folders(os.path.join(self.root, "session")),
        }
        self.runtime_dir = self.env["XDG_RUNTIME_DIR"]
        _, self.env["DBUS_SESSION_BUS_ADDRESS"] = start_with_pipe(
            self._spawn, ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"],
            "dbus-daemon")
        self._start_compositor()

    def _start_compositor(self):
        raise NotImplementedError

    def close(self):
        """Stops everything, newest first, and waits until each process has ended."""
        for process in reversed(list(self._processes)):
            self._stop(process)
        if self.root and os.environ.get("NORVI_E2E_KEEP") != "1":
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None

    def start_program(self, argv, name, env):
        """Starts a program under test in this session, as this process's user, with the
        session's environment and `env`; it ends with the session unless `stop_program`
        ends it first. Its output is `log(name)`."""
        return self._spawn(argv, name, env={**self.env, **env})

    def stop_program(self, process):
        self._stop(process)

    def process_groups(self):
        """The process groups the session leads now (the ids of their leaders)."""
        return [process.pid for process in self._processes]

    # --- processes ----------------------------------------------------------------------

    def _spawn(self, argv, name, env=None, user=None, pass_fds=()):
        process = spawn_group(argv, os.path.join(self.logs, f"{name}.log"), env or self.env,
                              self.root, pass_fds, setpriv=as_user(user))
        self._processes[process] = name
        return process

    def _stop(self, process):
        name = self._processes.pop(process)
        stop_process_group(process, name)
        # Its XWayland holds the display number until it has gone.
        wait_until(lambda: not live_group_members(process.pid),
                   f"the processes {name} started to end")

    def log(self, name):
        """What the named process wrote to stdout and stderr so far."""
        try:
            with open(os.path.join(self.logs, f"{name}.log"), "rb") as log:
                return log.read().decode(errors="replace")
        except FileNotFoundError:
            return ""

    def _log_tail(self):
        lines = self.log(self.compositor).splitlines()[-LOG_TAIL_LINES:]
        return "\n".join(lines)

    def _running(self, process):
        """True while the process runs; fails with its output once it has ended."""
        if process.poll() is None:
            return True
        name = self._processes.get(process, str(process.pid))
        raise AssertionError(f"{name} ended ({process.returncode}):\n{self.log(name)}")

    def _wait(self, predicate, what, timeout=DEFAULT_TIMEOUT):
        """wait_until, failing with the compositor's last words."""
        try:
            return wait_until(predicate, what, timeout)
        except AssertionError as failure:
            raise AssertionError(f"{failure}\n{self.compositor} wrote:\n"
                                 f"{self._log_tail()}") from None

    def tool(self, argv, user=None, check=True):
        """Runs a short command-line tool in this session and returns its output."""
        result = subprocess.run([*as_user(user), "--", *argv], env=self.env,
                                capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        if check and result.returncode != 0:
            raise AssertionError(f"{' '.join(argv)} failed ({result.returncode}): "
                                 f"{result.stderr.strip()}")
        return result.stdout

    def _client_env(self, compositor):
        """The environment the compositor gave its first client, which writes it to
        CLIENT_ENV_FILE in the runtime folder once the compositor is up."""
        path = os.path.join(self.runtime_dir, CLIENT_ENV_FILE)

        def written():
            self._running(compositor)
            return os.path.exists(path)
        self._wait(written, f"{self.compositor} to start its first client")
        with open(path, "rb") as file:
            entries = file.read().decode().split("\0")
        return dict(entry.split("=", 1) for entry in entries if "=" in entry)

    @staticmethod
    def _report_client_env_command():
        # Renamed into place, so that a half-written file is never read.
        target = f"$XDG_RUNTIME_DIR/{CLIENT_ENV_FILE}"
        return f'env -0 > "{target}.part" && mv "{target}.part" "{target}"'

    # --- X ------------------------------------------------------------------------------

    def x_server(self):
        """A connection of this process to the session's XWayland; close it when done."""
        saved = os.environ.get("XAUTHORITY")
        # python-xlib finds the cookie only through the environment.
        if "XAUTHORITY" in self.env:
            os.environ["XAUTHORITY"] = self.env["XAUTHORITY"]
        else:
            os.environ.pop("XAUTHORITY", None)
        try:
            return XServer(self.env["DISPLAY"])
        finally:
            if saved is None:
                os.environ.pop("XAUTHORITY", None)
            else:
                os.environ["XAUTHORITY"] = saved

    def _x_answers(self):
        try:
            self.x_server().close()
            return True
        except (xerror.DisplayError, OSError):
            return False


class MutterSession(WaylandSession):
    """mutter --headless with one virtual monitor, running as this process's user."""

    compositor = "mutter"

    def __init__(self, width=1280, height=1024):
        super().__init__(width, height)
        self._bus = None
        self._input_session = None

    def _start_compositor(self):
        _installed("mutter", "mutter")
        _installed("Xwayland", "xwayland")
        # Mutter starts the command once its XWayland runs, with the client environment,
        # and ends when the command ends: it holds the session open.
        command = f"{self._report_client_env_command()} && exec sleep infinity"
        mutter = self._spawn(["mutter", "--headless", "--wayland", "--virtual-monitor",
                              f"{self.size[0]}x{self.size[1]}", "--", "sh", "-c", command],
                             self.compositor)
        client_env = self._client_env(mutter)
        for key in ("WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY"):
            self.env[key] = client_env[key]
        self._bus = Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self._wait(lambda: self._running(mutter) and self._x_answers(), "mutter's XWayland")
        self._wait(lambda: self._running(mutter) and self._has_owner(IDLE_MONITOR[0]),
                   "mutter's idle monitor on the session bus")

    def close(self):
        if self._bus is not None:
            self._bus.close_sync(None)
            self._bus = None
        self._input_session = None
        super().close()

    def _call(self, service, path, interface, method, args=None, reply=None):
        result = self._bus.call_sync(service, path, interface, method, args,
                                     GLib.VariantType(reply) if reply else None,
                                     Gio.DBusCallFlags.NONE, int(DEFAULT_TIMEOUT * 1000),
                                     None)
        return result.unpack() if reply else None

    def _has_owner(self, name):
        return self._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus", "NameHasOwner",
                          GLib.Variant("(s)", (name,)), "(b)")[0]

    def idle_ms(self):
        """How long mutter has seen no input from the user, in milliseconds."""
        return self._call(*IDLE_MONITOR, "GetIdletime", reply="(t)")[0]

    def _remote_input(self, method, args):
        if self._input_session is None:
            self._input_session = self._call(*REMOTE_DESKTOP, "CreateSession",
                                             reply="(o)")[0]
            self._call(REMOTE_DESKTOP[0], self._input_session, REMOTE_DESKTOP_SESSION,
                       "Start")
        self._call(REMOTE_DESKTOP[0], self._input_session, REMOTE_DESKTOP_SESSION, method,
                   args)

    def move_pointer(self, dx=1.0, dy=1.0):
        self._remote_input("NotifyPointerMotionRelative", GLib.Variant("(dd)", (dx, dy)))

    def press_key(self, keysym=SHIFT_KEYSYM):
        """Presses and releases a key (an X keysym; Shift by default)."""
        for pressed in (True, False):
            self._remote_input("NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, pressed)))


class SwaySession(WaylandSession):
    """sway on wlroots' headless backend, software rendering, no input devices."""

    compositor = "sway"

    def __init__(self, width=1280, height=1024):
        super().__init__(width, height)
        self.user = None
        self.wayland = None

    def _start_compositor(self):
        _installed("sway", "sway")
        _installed("Xwayland", "xwayland")
        self.user = _session_user()
        account = pwd.getpwnam(self.user)
        # The whole session folder: its HOME and runtime folder are sway's.
        for folder, _, _ in os.walk(os.path.join(self.root, "session")):
            os.chown(folder, account.pw_uid, account.pw_gid)
        config = os.path.join(self.root, "sway.config")
        with open(config, "w") as file:
            file.write(f"xwayland force\n"
                       f"output HEADLESS-1 resolution {self.size[0]}x{self.size[1]}\n"
                       f"exec {self._report_client_env_command()}\n")
        os.chmod(config, 0o644)
        sway = self._spawn(["sway", "--config", config], self.compositor,
                           env={**self.env, "WLR_BACKENDS": "headless",
                                "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"},
                           user=self.user)
        client_env = self._client_env(sway)
        for key in ("WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK"):
            self.env[key] = client_env[key]

        def admitted():
            self._running(sway)
            me = pwd.getpwuid(os.geteuid()).pw_name
            try:
                self.tool(["xhost", f"+si:localuser:{me}"], user=self.user)
            except AssertionError:
                return False  # XWayland is not listening yet
            return self._x_answers()
        self._wait(admitted, "sway's XWayland to let this process in")
        self.wayland = WaylandClient(os.path.join(self.runtime_dir,
                                                  self.env["WAYLAND_DISPLAY"]))
        if not {"org_kde_kwin_idle", "ext_idle_notifier_v1"} & self.wayland.globals.keys():
            raise AssertionError(f"sway offers no idle protocol; it offers "
                                 f"{sorted(self.wayland.globals)}")

    def close(self):
        if self.wayland is not None:
            self.wayland.close()
            self.wayland = None
        super().close()

    def swaymsg(self, *command):
        return self.tool(["swaymsg", *command])

    def watch_idle(self, timeout_ms):
        """An `IdleWatch` notified when sway's seat has had no input for timeout_ms."""
        return self.wayland.watch_idle(timeout_ms)

    def move_pointer(self, dx=1.0, dy=1.0):
        self.wayland.move_pointer(dx, dy)


# --- a minimal Wayland client -----------------------------------------------------------

WL_DISPLAY = 1  # the object every connection starts with


def _uint(value):
    return struct.pack("=I", value)


def _fixed(value):
    return struct.pack("=i", round(value * 256))


def _string(text):
    data = text.encode() + b"\0"
    return _uint(len(data)) + data + b"\0" * (-len(data) % 4)


def _parse(payload, kinds):
    """Reads the arguments of an event: "u" unsigned, "s" string."""
    values, offset = [], 0
    for kind in kinds:
        (number,) = struct.unpack_from("=I", payload, offset)
        offset += 4
        if kind == "s":
            values.append(payload[offset:offset + number - 1].decode())
            offset += number + (-number % 4)
        else:
            values.append(number)
    return values


class IdleWatch:
    """The idle notifications of one timeout, in the order they came: "idle" once the
    seat has had no input for the timeout, "resumed" at the input after that."""

    NAMES = ("idle", "resumed")  # by event opcode, the same in both idle protocols

    def __init__(self, client):
        self._client = client
        self._events = []

    def _received(self, opcode, payload):
        self._events.append(self.NAMES[opcode])

    def events(self):
        self._client.dispatch()
        return list(self._events)


class WaylandClient:
    """Just enough of the Wayland wire protocol to see the compositor's globals, watch
    idle notifications and move a virtual pointer: requests that pass no file
    descriptors, spoken over the compositor's socket (Debian 12 packages no Python
    Wayland bindings)."""

    def __init__(self, path):
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._socket.settimeout(DEFAULT_TIMEOUT)
        self._socket.connect(path)
        # Blocking again, so that a MSG_DONTWAIT read returns at once.
        self._socket.settimeout(None)
        self._received = b""
        self._next_id = WL_DISPLAY + 1
        self._listeners = {WL_DISPLAY: self._display_event}
        self._bound = {}  # interface -> object id
        self._pointer = None
        self.globals = {}  # interface -> (name, version)
        self._registry = self._new_object(self._registry_event)
        self._request(WL_DISPLAY, 1, _uint(self._registry))  # get_registry
        self.roundtrip()

    def close(self):
        self._socket.close()

    def _new_object(self, listener=None):
        object_id = self._next_id
        self._next_id += 1
        self._listeners[object_id] = listener or (lambda opcode, payload: None)
        return object_id

    def _request(self, object_id, opcode, payload=b""):
        header = struct.pack("=II", object_id, (8 + len(payload)) << 16 | opcode)
        self._socket.sendall(header + payload)

    def _display_event(self, opcode, payload):
        if opcode == 0:  # error
            object_id, code, message = _parse(payload, "uus")
            raise AssertionError(f"Wayland error {code} on object {object_id}: {message}")
        (object_id,) = _parse(payload, "u")  # delete_id
        self._listeners.pop(object_id, None)

    def _registry_event(self, opcode, payload):
        if opcode == 0:  # global
            name, interface, version = _parse(payload, "usu")
            self.globals[interface] = (name, version)

    def dispatch(self):
        """Handles the events that have arrived so far; never waits."""
        closed = False
        while not closed:
            try:
                chunk = self._socket.recv(65536, socket.MSG_DONTWAIT)
            except BlockingIOError:
                break
            closed = not chunk
            self._received += chunk
        # The events before a close say why (an error event).
        while len(self._received) >= 8:
            object_id, word = struct.unpack_from("=II", self._received)
            size = word >> 16
            if len(self._received) < size:
                break
            payload, self._received = self._received[8:size], self._received[size:]
            listener = self._listeners.get(object_id)
            if listener is not None:
                listener(word & 0xFFFF, payload)
        if closed:
            raise AssertionError("the compositor closed the Wayland connection")

    def roundtrip(self):
        """Returns once the compositor has handled every request sent before."""
        done = []
        callback = self._new_object(lambda opcode, payload: done.append(True))
        self._request(WL_DISPLAY, 0, _uint(callback))  # sync
        wait_until(lambda: self.dispatch() or done, "the compositor to answer")

    def bind(self, interface, version):
        """The object of a global, bound once."""
        if interface not in self._bound:
            if interface not in self.globals:
                raise AssertionError(f"the compositor offers no {interface}")
            name, offered = self.globals[interface]
            object_id = self._new_object()
            self._request(self._registry, 0, _uint(name) + _string(interface)
                          + _uint(min(version, offered)) + _uint(object_id))
            self._bound[interface] = object_id
        return self._bound[interface]

    def watch_idle(self, timeout_ms):
        watch = IdleWatch(self)
        seat = self.bind("wl_seat", 1)
        if "ext_idle_notifier_v1" in self.globals:
            notifier = self.bind("ext_idle_notifier_v1", 1)
            notification = self._new_object(watch._received)
            self._request(notifier, 1,  # get_idle_notification
                          _uint(notification) + _uint(timeout_ms) + _uint(seat))
        else:
            idle = self.bind("org_kde_kwin_idle", 1)
            notification = self._new_object(watch._received)
            self._request(idle, 0,  # get_idle_timeout
                          _uint(notification) + _uint(seat) + _uint(timeout_ms))
        self.roundtrip()
        return watch

    def move_pointer(self, dx, dy):
        """Relative motion of a virtual pointer on the default seat, as a mouse makes."""
        if self._pointer is None:
            # Bound before the pointer's id is taken: new ids must come in order.
            manager = self.bind("zwlr_virtual_pointer_manager_v1", 1)
            self._pointer = self._new_object()
            # create_virtual_pointer; no seat given: the compositor's default one
            self._request(manager, 0, _uint(0) + _uint(self._pointer))
        milliseconds = int(time.monotonic() * 1000) & 0xFFFFFFFF
        self._request(self._pointer, 0, _uint(milliseconds) + _fixed(dx) + _fixed(dy))
        self._request(self._pointer, 4)  # frame
        self.roundtrip()
