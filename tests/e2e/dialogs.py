"""The program's own dialogs read over AT-SPI: the settings dialog with its spin boxes,
radio buttons and buttons, and the version dialog with its labels."""

import accessibility
from accessibility import Atspi, GLib, Role, State


class Control:
    def __init__(self, accessible):
        self.accessible = accessible
        self.role = accessible.get_role()
        self.name = accessible.get_name()
        states = accessibility._states(accessible)
        self.enabled = bool(states and states.contains(State.ENABLED))
        self.checked = bool(states and states.contains(State.CHECKED))
        extents = accessible.get_extents(Atspi.CoordType.SCREEN)
        self.box = (extents.x, extents.y, extents.width, extents.height)

    @property
    def center(self):
        x, y, width, height = self.box
        return x + width // 2, y + height // 2

    @property
    def up_arrow(self):
        """Where a person clicks to step a spin box up: the upper half of its arrows."""
        x, y, width, height = self.box
        return x + width - 6, y + height // 4

    @property
    def value(self):
        return int(round(Atspi.Value.get_current_value(self.accessible)))

    def __repr__(self):
        return f"<{self.role.value_nick} {self.name!r}>"


class Dialog:
    def __init__(self, window):
        self.window = window
        self.title = window.get_name()
        self.controls = [Control(c) for c in _descendants(window)]

    def of_role(self, role):
        return [c for c in self.controls if c.role == role]

    @property
    def labels(self):
        return [c.name for c in self.of_role(Role.LABEL) if c.name]

    def button(self, name):
        for control in self.of_role(Role.PUSH_BUTTON):
            if control.name == name:
                return control
        raise AssertionError(f"the dialog {self.title!r} has no button {name!r}; "
                             f"its buttons: {[c.name for c in self.of_role(Role.PUSH_BUTTON)]}")

    def radio(self, name):
        for control in self.of_role(Role.RADIO_BUTTON):
            if control.name == name:
                return control
        raise AssertionError(f"the dialog {self.title!r} has no radio button {name!r}")

    def spin_boxes(self):
        """The spin boxes from the top left, row by row."""
        return sorted(self.of_role(Role.SPIN_BUTTON), key=lambda c: (c.box[1] // 20, c.box[0]))

    def gone(self):
        states = accessibility._states(accessibility._fresh(self.window))
        return states is None or states.contains(State.DEFUNCT) or not states.contains(
            State.SHOWING)


def _descendants(accessible):
    for child in accessibility._children(accessible):
        yield child
        yield from _descendants(child)


def shown_dialog(pid, title, with_button):
    """The program's showing window named `title` that holds a button `with_button`."""
    application = accessibility._application(pid)
    if application is None:
        return None
    for window in accessibility._children(application):
        try:
            states = window.get_state_set()
            if window.get_name() != title or not states.contains(State.SHOWING):
                continue
            dialog = Dialog(window)
        except GLib.Error:
            continue  # a window that closed while it was read
        if any(c.name == with_button for c in dialog.of_role(Role.PUSH_BUTTON)):
            return dialog
    return None
