"""A desktop screen-saver service that answers GetActive (org.gnome.ScreenSaver or
org.freedesktop.ScreenSaver), so that a test can stand in for a locked or blanked screen
on a desktop that has no such service of its own.

Run as a program on the session bus, it owns the name and talks to its test over its
standard streams: "ready" once it owns the name; the commands "on" and "off" are answered
"on" and "off"; every GetActive it is asked comes out as "asked".

Imported, `ScreenSaverService` starts that program and drives it.
"""

import sys

from stand_in_service import StandInService, serve

GNOME = ("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver")
FREEDESKTOP = ("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver")


def _serve(service, path, active):
    serve(service, path,
          '<method name="GetActive"><arg type="b" direction="out"/></method>',
          lambda held, arguments: ("asked", held), (("on", "on"), ("off", "off")), active)


class ScreenSaverService(StandInService):
    """The service program on a session bus (`env` names it), for a `with` block."""

    def __init__(self, env, name=GNOME, active=True, timeout=20.0):
        self.name = name[0]
        self.asked = 0
        super().__init__(env, self.name, __file__, [*name, "on" if active else "off"],
                         timeout)

    def set_active(self, active):
        word = "on" if active else "off"
        self._send(word, word)

    def questions(self):
        """How many GetActive questions came so far."""
        self._take_waiting_lines()
        return self.asked

    def _asked(self, detail):
        self.asked += 1


if __name__ == "__main__":
    _serve(sys.argv[1], sys.argv[2], sys.argv[3] == "on")
