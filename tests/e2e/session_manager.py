"""A minimal X session manager (XSMP), so that a test can end a desktop session the way
KDE, Xfce or GNOME's XSMP bridge end one: a shutdown "save yourself" to every client, and
"die" once each has answered. It also takes a checkpoint (a "save yourself" without
shutdown, then "save complete") and starts a logout that is then cancelled (a shutdown
"save yourself", then "shutdown cancelled" instead of "die").

Run as a program, it speaks XSMP through libSM and libICE (the libraries Qt's own session
support is built on, present wherever Qt's X11 platform runs) and talks to its test over
its standard streams: its first line is "SESSION_MANAGER=<address>"; the command
"shutdown" ends the session, "checkpoint" and "cancelled-shutdown" do not; what the clients do comes out as lines: "registered",
"property <name> <values>", "saved <1|0>", "closed".

Imported, `SessionManager` starts that program and drives it.
"""

import ctypes
import os
import select
import subprocess
import sys
import time

# --- the session manager program ----------------------------------------------------------

SAVE_BOTH = 2  # SmSaveBoth: commit the data and save the state
INTERACT_NONE = 0  # SmInteractStyleNone: the user is gone, no questions
ALL_CALLBACKS = (1 << 10) - 1


class _SmPropValue(ctypes.Structure):
    _fields_ = [("length", ctypes.c_int), ("value", ctypes.c_void_p)]


class _SmProp(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("type", ctypes.c_char_p),
                ("num_vals", ctypes.c_int), ("vals", ctypes.POINTER(_SmPropValue))]


_P = ctypes.c_void_p
_CALLBACK_TYPES = [
    ("register_client", ctypes.CFUNCTYPE(ctypes.c_int, _P, _P, ctypes.c_void_p)),
    ("interact_request", ctypes.CFUNCTYPE(None, _P, _P, ctypes.c_int)),
    ("interact_done", ctypes.CFUNCTYPE(None, _P, _P, ctypes.c_int)),
    ("save_yourself_request", ctypes.CFUNCTYPE(None, _P, _P, ctypes.c_int, ctypes.c_int,
                                               ctypes.c_int, ctypes.c_int, ctypes.c_int)),
    ("save_yourself_phase2_request", ctypes.CFUNCTYPE(None, _P, _P)),
    ("save_yourself_done", ctypes.CFUNCTYPE(None, _P, _P, ctypes.c_int)),
    ("close_connection", ctypes.CFUNCTYPE(None, _P, _P, ctypes.c_int, _P)),
    ("set_properties", ctypes.CFUNCTYPE(None, _P, _P, ctypes.c_int,
                                        ctypes.POINTER(ctypes.POINTER(_SmProp)))),
    ("delete_properties", ctypes.CFUNCTYPE(None, _P, _P, ctypes.c_int, _P)),
    ("get_properties", ctypes.CFUNCTYPE(None, _P, _P)),
]


class _SmsCallbacks(ctypes.Structure):
    _fields_ = [field for name, kind in _CALLBACK_TYPES
                for field in ((name, kind), (name + "_data", ctypes.c_void_p))]


_NewClient = ctypes.CFUNCTYPE(ctypes.c_int, _P, _P, ctypes.POINTER(ctypes.c_ulong),
                              ctypes.POINTER(_SmsCallbacks), _P)
_HostAuth = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_char_p)
_IOError = ctypes.CFUNCTYPE(None, _P)


def _libraries():
    sm = ctypes.CDLL("libSM.so.6")
    ice = ctypes.CDLL("libICE.so.6")
    for function, restype, argtypes in (
            (sm.SmsInitialize, ctypes.c_int, [ctypes.c_char_p, ctypes.c_char_p, _NewClient,
                                              _P, _HostAuth, ctypes.c_int, ctypes.c_char_p]),
            (sm.SmsRegisterClientReply, ctypes.c_int, [_P, ctypes.c_char_p]),
            (sm.SmsSaveYourself, None, [_P, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_int]),
            (sm.SmsDie, None, [_P]),
            (sm.SmsSaveComplete, None, [_P]),
            (sm.SmsShutdownCancelled, None, [_P]),
            (sm.SmsCleanUp, None, [_P]),
            (ice.IceListenForConnections, ctypes.c_int, [ctypes.POINTER(ctypes.c_int),
                                                         ctypes.POINTER(_P), ctypes.c_int,
                                                         ctypes.c_char_p]),
            (ice.IceComposeNetworkIdList, ctypes.c_char_p, [ctypes.c_int, _P]),
            (ice.IceGetListenConnectionNumber, ctypes.c_int, [_P]),
            (ice.IceGetListenConnectionString, ctypes.c_char_p, [_P]),
            (ice.IceSetHostBasedAuthProc, None, [_P, _HostAuth]),
            (ice.IceAcceptConnection, _P, [_P, ctypes.POINTER(ctypes.c_int)]),
            (ice.IceConnectionNumber, ctypes.c_int, [_P]),
            (ice.IceProcessMessages, ctypes.c_int, [_P, _P, _P]),
            (ice.IceSetShutdownNegotiation, None, [_P, ctypes.c_int]),
            (ice.IceCloseConnection, ctypes.c_int, [_P]),
            (ice.IceSetIOErrorHandler, _P, [_IOError])):
        function.restype = restype
        function.argtypes = argtypes
    return sm, ice


def _say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def _property_text(prop):
    values = []
    for i in range(prop.num_vals):
        value = prop.vals[i]
        data = ctypes.string_at(value.value, value.length) if value.value else b""
        # A CARD8 (the restart style hint) is one byte; text stays text.
        values.append(str(data[0]) if prop.type == b"CARD8" and data else
                      data.decode(errors="replace"))
    return f"property {prop.name.decode()} {' '.join(values)}"


def serve():
    sm, ice = _libraries()
    clients = []  # registered SmsConns
    # What each client gets once it has saved: (shutdown?, the message after the save).
    commands = {"shutdown": (1, sm.SmsDie), "checkpoint": (0, sm.SmsSaveComplete),
                "cancelled-shutdown": (1, sm.SmsShutdownCancelled)}
    after_save = {}  # SmsConn -> the message it gets once it has saved
    connections = {}  # fd -> IceConn
    keep = []  # callbacks must outlive their use

    def callback(kind, function):
        made = kind(function)
        keep.append(made)
        return made

    def register_client(sms, data, previous_id):
        sm.SmsRegisterClientReply(sms, f"norvi-test-{len(clients)}".encode())
        clients.append(sms)
        _say("registered")
        return 1

    def save_yourself_done(sms, data, success):
        _say(f"saved {success}")
        after_save.pop(sms, sm.SmsDie)(sms)

    def close_connection(sms, data, count, reasons):
        if sms in clients:
            clients.remove(sms)
        sm.SmsCleanUp(sms)
        _say("closed")

    def set_properties(sms, data, count, props):
        for i in range(count):
            _say(_property_text(props[i].contents))

    handlers = {"register_client": register_client, "save_yourself_done": save_yourself_done,
                "close_connection": close_connection, "set_properties": set_properties}

    def new_client(sms, data, mask, callbacks, failure):
        mask[0] = ALL_CALLBACKS
        for name, kind in _CALLBACK_TYPES:
            setattr(callbacks.contents, name,
                    callback(kind, handlers.get(name, lambda *args: None)))
        return 1

    allow = callback(_HostAuth, lambda host: host.startswith((b"local/", b"unix/")))
    # libICE's own handler ends the process when a client goes away.
    ice.IceSetIOErrorHandler(callback(_IOError, lambda conn: None))
    error = ctypes.create_string_buffer(256)
    if not sm.SmsInitialize(b"norvi-tests", b"1.0", callback(_NewClient, new_client), None,
                            allow, 256, error):
        raise SystemExit(f"SmsInitialize: {error.value.decode()}")
    count = ctypes.c_int()
    listeners = _P()
    if not ice.IceListenForConnections(ctypes.byref(count), ctypes.byref(listeners), 256,
                                       error):
        raise SystemExit(f"IceListenForConnections: {error.value.decode()}")
    # Only the local transports are offered and served; the network ones stay unused.
    every = ctypes.cast(listeners, ctypes.POINTER(_P))
    local = [every[i] for i in range(count.value)
             if ice.IceGetListenConnectionString(every[i]).startswith((b"local/", b"unix/"))]
    listen_fds = {}
    for listener in local:
        ice.IceSetHostBasedAuthProc(listener, allow)
        listen_fds[ice.IceGetListenConnectionNumber(listener)] = listener
    address = ice.IceComposeNetworkIdList(len(local), (_P * len(local))(*local)).decode()
    _say(f"SESSION_MANAGER={address}")
    # The socket file of the "unix" transport ("local" is an abstract socket).
    sockets = [part.split(":", 1)[1] for part in address.split(",")
               if part.startswith("unix/")]

    try:
        while True:
            ready, _, _ = select.select([0, *listen_fds, *connections], [], [])
            for fd in ready:
                if fd == 0:
                    command = sys.stdin.readline().strip()
                    if not command:
                        return
                    if command in commands:
                        shutdown, then = commands[command]
                        for sms in list(clients):
                            after_save[sms] = then
                            sm.SmsSaveYourself(sms, SAVE_BOTH, shutdown, INTERACT_NONE, 0)
                elif fd in listen_fds:
                    status = ctypes.c_int()
                    conn = ice.IceAcceptConnection(listen_fds[fd], ctypes.byref(status))
                    if conn:
                        connections[ice.IceConnectionNumber(conn)] = conn
                else:
                    conn = connections[fd]
                    if ice.IceProcessMessages(conn, None, None) != 0:
                        ice.IceSetShutdownNegotiation(conn, 0)
                        ice.IceCloseConnection(conn)
                        del connections[fd]
    finally:
        for path in sockets:
            try:
                os.unlink(path)
            except OSError:
                pass


# --- its use from a test --------------------------------------------------------------------


class SessionManager:
    """The session manager program, on the desktop of `env`."""

    def __init__(self, env):
        self._process = subprocess.Popen(
            ["setpriv", "--pdeathsig", "TERM", "--", "/usr/bin/python3", "-B",
             os.path.abspath(__file__)], env=env, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True, start_new_session=True)
        # Read unbuffered: lines waiting in a reader's buffer would hide from select().
        self._output = self._process.stdout.fileno()
        self._pending = b""
        self.events = []
        first = self._next_line(time.monotonic() + 20) or ""
        if not first.startswith("SESSION_MANAGER="):
            self.close()
            raise AssertionError(f"the session manager did not start: {first!r}")
        self.address = first.partition("=")[2]

    def end_session(self):
        self._command("shutdown")

    def checkpoint(self):
        self._command("checkpoint")

    def cancelled_logout(self):
        self._command("cancelled-shutdown")

    def _command(self, command):
        self._process.stdin.write(command + "\n")
        self._process.stdin.flush()

    def wait_for(self, event, timeout, after=0):
        """Waits for a line starting with `event`, among the lines from the `after`th on
        (len(events) before a command: its answer); returns it."""
        deadline = time.monotonic() + timeout
        while True:
            found = [line for line in self.events[after:] if line.startswith(event)]
            if found:
                return found[0]
            line = self._next_line(deadline)
            if line is None:
                raise AssertionError(f"timed out waiting for the client's {event!r}; "
                                     f"seen: {self.events}")
            self.events.append(line)

    def _next_line(self, deadline):
        """The program's next line, or None at the deadline."""
        while b"\n" not in self._pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._output], [], [], left)[0]:
                return None
            chunk = os.read(self._output, 4096)
            if not chunk:
                raise AssertionError(f"the session manager ended; seen: {self.events}")
            self._pending += chunk
        line, _, self._pending = self._pending.partition(b"\n")
        return line.decode().strip()

    def close(self):
        if self._process.poll() is None:
            self._process.stdin.close()
            try:
                self._process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._process.stdout.close()


if __name__ == "__main__":
    serve()
