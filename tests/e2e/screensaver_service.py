"""A desktop screen-saver service that answers GetActive (org.gnome.ScreenSaver or
org.freedesktop.ScreenSaver), so that a test can stand in for a locked or blanked screen
on a desktop that has no such service of its own.

Run as a program on the session bus, it owns the name and talks to its test over its
standard streams: "ready" once it owns the name; the commands "on" and "off" are answered
"on" and "off"; every GetActive it is asked comes out as "asked".

Imported, `ScreenSaverService` starts that program and drives it.
"""

import os
import select
import subprocess
import sys
import time

GNOME = ("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver")
FREEDESKTOP = ("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver")


def _serve(service, path, active):
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    node = Gio.DBusNodeInfo.new_for_xml(
        f'<node><interface name="{service}"><method name="GetActive">'
        '<arg type="b" direction="out"/></method></interface></node>')
    state = [active]
    loop = GLib.MainLoop()

    def say(line):
        print(line, flush=True)

    def call(connection, sender, object_path, interface, name, parameters, invocation):
        say("asked")
        invocation.return_value(GLib.Variant("(b)", (state[0],)))

    def command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        state[0] = line.strip() == "on"
        say("on" if state[0] else "off")
        return True

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.register_object(path, node.interfaces[0], call, None, None)
    Gio.bus_own_name_on_connection(bus, service, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   lambda *_: say("ready"), lambda *_: loop.quit())
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, command)
    loop.run()


class ScreenSaverService:
    """The service program on a session bus (`env` names it), for a `with` block."""

    def __init__(self, env, name=GNOME, active=True, timeout=20.0):
        self.name = name[0]
        self.asked = 0
        self._timeout = timeout
        self._pending = ""
        self._process = subprocess.Popen(
            ["setpriv", "--pdeathsig", "TERM", "--", sys.executable, "-B", __file__, *name,
             "on" if active else "off"],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
            start_new_session=True)
        self._expect("ready")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def set_active(self, active):
        word = "on" if active else "off"
        self._process.stdin.write(word + "\n")
        self._process.stdin.flush()
        self._expect(word)

    def questions(self):
        """How many GetActive questions came so far."""
        while self._line_ready(0):
            self._take(self._read_line(time.monotonic()))
        return self.asked

    def close(self):
        if self._process.poll() is None:
            self._process.stdin.close()
            try:
                self._process.wait(timeout=self._timeout)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()

    def _take(self, line):
        if line != "asked":
            return line
        self.asked += 1
        return None

    def _expect(self, answer):
        deadline = time.monotonic() + self._timeout
        while True:
            line = self._take(self._read_line(deadline))
            if line == answer:
                return
            if line is not None:
                raise AssertionError(f"the {self.name} stand-in said {line!r} instead of "
                                     f"{answer!r}")

    def _line_ready(self, wait):
        stream = self._process.stdout
        if "\n" in self._pending:
            return True
        if not select.select([stream], [], [], wait)[0]:
            return False
        chunk = os.read(stream.fileno(), 4096).decode()
        if not chunk:
            raise AssertionError(f"the {self.name} stand-in ended")
        self._pending += chunk
        return "\n" in self._pending

    def _read_line(self, deadline):
        while not self._line_ready(max(0.0, deadline - time.monotonic())):
            if time.monotonic() >= deadline:
                raise AssertionError(f"the {self.name} stand-in did not answer")
        line, self._pending = self._pending.split("\n", 1)
        return line


if __name__ == "__main__":
    _serve(sys.argv[1], sys.argv[2], sys.argv[3] == "on")
