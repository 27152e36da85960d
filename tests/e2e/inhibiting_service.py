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

import sys
from dataclasses import dataclass

from stand_in_service import StandInService, serve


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
    def answer(held, arguments):
        (flags,) = arguments
        return f"asked {flags}", held and bool(flags & kind)

    serve(service, path,
          f'<method name="{method}"><arg type="u" direction="in"/>'
          '<arg type="b" direction="out"/></method>',
          answer, (("hold", "held"), ("release", "released")))


# --- the driver ---------------------------------------------------------------------------


class InhibitingService(StandInService):
    """The service program on the desktop's session bus, for a `with` block."""

    def __init__(self, env, question, timeout=20.0):
        self.question = question
        self.asked = []  # the flags of every question, in order
        super().__init__(env, question.service, __file__,
                         [question.service, question.path, question.method,
                          str(question.kind)], timeout)

    def hold(self):
        self._send("hold", "held")

    def release(self):
        self._send("release", "released")

    def _asked(self, detail):
        self.asked.append(int(detail))


if __name__ == "__main__":
    _serve(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]))
