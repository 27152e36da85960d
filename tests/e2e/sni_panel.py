#!/usr/bin/python3
"""A StatusNotifier panel for the desktop tests: it takes the org.kde.StatusNotifierWatcher
name on the session bus, then registers its own host with that watcher, as a panel does
when it starts, and keeps the items that register. Items are listed as "service/path" in
the watcher's RegisteredStatusNotifierItems; it draws nothing.

Run as a program (its own GLib main loop answers the bus); it ends with SIGTERM."""

import os

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
INTERFACE = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


class Watcher:
    def __init__(self, bus):
        self.bus = bus
        self.items = []
        self.hosts = []
        info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
        bus.register_object(WATCHER_PATH, info, self._call, self._get, None)

    def _emit(self, name, args=None):
        self.bus.emit_signal(None, WATCHER_PATH, WATCHER, name, args)

    def _call(self, bus, sender, path, interface, method, args, invocation):
        (name,) = args.unpack()
        if method == "RegisterStatusNotifierItem":
            # An item names its service, or only its object path on the caller's connection.
            service, item_path = (sender, name) if name.startswith("/") else (
                name, "/StatusNotifierItem")
            item = service + item_path
            if item not in self.items:
                self.items.append(item)
            self._emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
        else:
            self.register_host(name)
        invocation.return_value(None)

    def _get(self, bus, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", bool(self.hosts))
        return GLib.Variant("i", 0)

    def register_host(self, name):
        self.hosts.append(name)
        self._emit("StatusNotifierHostRegistered")


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    watcher = Watcher(bus)
    loop = GLib.MainLoop()
    host = f"org.kde.StatusNotifierHost-{os.getpid()}"

    def watcher_name_acquired(*_):
        # The panel's host comes once the watcher runs, as with a real panel.
        Gio.bus_own_name_on_connection(bus, host, Gio.BusNameOwnerFlags.NONE, None, None)
        watcher.register_host(host)

    Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.NONE,
                                   watcher_name_acquired, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
