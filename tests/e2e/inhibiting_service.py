"""A desktop service that answers whether idleness is inhibited, the way GNOME's session
manager (IsInhibited) or KDE's power management policy agent (HasInhibition) does, so that
a test can stand in for a film player that keeps the screen on only over D-Bus.

Run as a program on the session bus, it owns the service name, answers true to a question
whose flags include the inhibition kind it was given while it holds, and talks to its test
over its standard streams: its first line is "ready" once it owns the name; the commands
"hold" and "release" are answered "held" and "released"; every question it is asked comes
out as "asked <flags>".

Imported, `InhibitingService` starts that program and drives it.
"""

import os
import select
import subprocess
import sys
import time
from dataclasses import dataclass


@dataclass(frozen=True)
class Question:
    service: str
    path: str
    method: str
    kind: int  # the flag that a kept-on screen stands for


GNOME = Question("org.gnome.SessionManager", "/org/gnome/SessionManager", "IsInhibited", 8)
KDE = Question("org.kde.Solid.PowerManagement.PolicyAgent",
               "/org/kde/Solid/PowerManagement/PolicyAgent", "HasInhibition", 4)

# --- the service program --------------------------------------------------------------------


def _serve(service, path, method, kind):
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    node = Gio.DBusNodeInfo.new_for_xml(
        f'<node><interface name="{service}"><method name="{method}">'
        '<arg type="u" direction="in"/><arg type="b" direction="out"/>'
        '</method></interface></node>')
    held = [False]
    loop = GLib.MainLoop()

    def say(line):
        print(line, flush=True)

    def call(connection, sender, object_path, interface, name, parameters, invocation):
        (flags,) = parameters.unpack()
        say(f"asked {flags}")
        invocation.return_value(GLib.Variant("(b)", (held[0] and bool(flags & kind),)))

    def command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        held[0] = line.strip() == "hold"
        say("held" if held[0] else "released")
        return True

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.register_object(path, node.interfaces[0], call, None, None)

    def lost(*_):
        say("lost the name")
        loop.quit()

    Gio.bus_own_name_on_connection(bus, service, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   lambda *_: say("ready"), lost)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, command)
    loop.run()


# --- the driver ---------------------------------------------------------------------------


class InhibitingService:
    """The service program on the desktop's session bus, for a `with` block."""

    def __init__(self, env, question, timeout=20.0):
        self.question = question
        self.asked = []  # the flags of every question, in order
        self._timeout = timeout
        self._process = subprocess.Popen(
            ["setpriv", "--pdeathsig", "TERM", "--", sys.executable, "-B", __file__,
             question.service, question.path, question.method, str(question.kind)],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
            start_new_session=True)
        self._pending = ""
        self._expect("ready")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def hold(self):
        self._send("hold", "held")

    def release(self):
        self._send("release", "released")

    def close(self):
        if self._process.poll() is None:
            self._process.stdin.close()
            try:
                self._process.wait(timeout=self._timeout)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._process.stdout.close()

    def _send(self, command, answer):
        self._process.stdin.write(command + "\n")
        self._process.stdin.flush()
        self._expect(answer)

    def _expect(self, answer):
        deadline = time.monotonic() + self._timeout
        while True:
            line = self._read_line(deadline)
            if line.startswith("asked "):
                self.asked.append(int(line.split()[1]))
            elif line == answer:
                return
            else:
                raise AssertionError(f"the {self.question.service} stand-in said {line!r} "
                                     f"instead of {answer!r}")

    def _read_line(self, deadline):
        stream = self._process.stdout
        while "\n" not in self._pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([stream], [], [], left)[0]:
                raise AssertionError(f"the {self.question.service} stand-in did not answer")
            chunk = os.read(stream.fileno(), 4096).decode()
            if not chunk:
                raise AssertionError(f"the {self.question.service} stand-in ended")
            self._pending += chunk
        line, self._pending = self._pending.split("\n", 1)
        return line


if __name__ == "__main__":
    _serve(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]))
