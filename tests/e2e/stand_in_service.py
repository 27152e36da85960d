"""What the stand-ins for desktop services on the session bus share.

A stand-in runs as a program: it owns a service name, answers one method from a flag it
holds, and talks to its test over its standard streams. Its first line is "ready" once it
owns the name; a command sets the flag and is answered with its word; every question it is
asked comes out as a line that starts with "asked". `StandInService` starts such a program
and reads those lines with a deadline.
"""

import os
import select
import subprocess
import sys
import time

# --- the service program ------------------------------------------------------------------


def serve(service, path, method_xml, answer, words, held=False):
    """Owns `service` and answers the method of `method_xml` at `path` until stdin ends.

    answer(held, arguments) gives the line that reports the question and the boolean
    reply; words is ((command that sets the flag, its answer), (command that clears it,
    its answer)).
    """
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    node = Gio.DBusNodeInfo.new_for_xml(
        f'<node><interface name="{service}">{method_xml}</interface></node>')
    (set_command, set_answer), (_, clear_answer) = words
    state = [held]
    loop = GLib.MainLoop()

    def say(line):
        print(line, flush=True)

    def call(connection, sender, object_path, interface, name, parameters, invocation):
        report, reply = answer(state[0], parameters.unpack())
        say(report)
        invocation.return_value(GLib.Variant("(b)", (reply,)))

    def command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        state[0] = line.strip() == set_command
        say(set_answer if state[0] else clear_answer)
        return True

    def lost(*_):
        say("lost the name")
        loop.quit()

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.register_object(path, node.interfaces[0], call, None, None)
    Gio.bus_own_name_on_connection(bus, service, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   lambda *_: say("ready"), lost)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, command)
    loop.run()


# --- the driver ---------------------------------------------------------------------------


class StandInService:
    """A stand-in program (`program` with `args`) on the session bus that `env` names, for
    a `with` block. Subclasses note the questions in `_asked`."""

    def __init__(self, env, service, program, args, timeout):
        self._service = service
        self._timeout = timeout
        self._pending = ""
        self._process = subprocess.Popen(
            ["setpriv", "--pdeathsig", "TERM", "--", sys.executable, "-B", program, *args],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
            start_new_session=True)
        self._expect("ready")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self._process.poll() is None:
            self._process.stdin.close()
            try:
                self._process.wait(timeout=self._timeout)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._process.stdout.close()

    def _asked(self, detail):
        """A question came; `detail` is what its line says after "asked"."""
        raise NotImplementedError

    def _send(self, command, answer):
        self._process.stdin.write(command + "\n")
        self._process.stdin.flush()
        self._expect(answer)

    def _take_waiting_lines(self):
        """Notes the questions reported so far, without waiting."""
        while self._line_ready(0):
            self._take(self._read_line(time.monotonic()))

    def _take(self, line):
        """Notes a line that reports a question; returns any other line."""
        if line.split(" ", 1)[0] != "asked":
            return line
        self._asked(line[len("asked"):].strip())
        return None

    def _expect(self, answer):
        deadline = time.monotonic() + self._timeout
        while True:
            line = self._take(self._read_line(deadline))
            if line == answer:
                return
            if line is not None:
                raise AssertionError(f"the {self._service} stand-in said {line!r} instead of "
                                     f"{answer!r}")

    def _line_ready(self, wait):
        stream = self._process.stdout
        if "\n" in self._pending:
            return True
        if not select.select([stream], [], [], wait)[0]:
            return False
        chunk = os.read(stream.fileno(), 4096).decode()
        if not chunk:
            raise AssertionError(f"the {self._service} stand-in ended")
        self._pending += chunk
        return "\n" in self._pending

    def _read_line(self, deadline):
        while not self._line_ready(max(0.0, deadline - time.monotonic())):
            if time.monotonic() >= deadline:
                raise AssertionError(f"the {self._service} stand-in did not answer")
        line, self._pending = self._pending.split("\n", 1)
        return line
