#!/bin/sh
# Installs what Norvi needs, builds it, lays out the ready program folder build/norvi/
# (both programs, Settei.ini, scripts, help page and sample photos) and starts Norvi on
# the current display.
set -eu
cd "$(dirname "$0")/.."

tools/install-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVI_TESTS=OFF -DNORVI_BENCH=OFF
cmake --build build

echo "Starting Norvi. Look for its small star in the tray (the notification area, usually at"
echo "the bottom or top right of the screen) and right-click it for the menu. No tray on this"
echo "desktop? Start one (for example: trayer &) and the star appears within a few seconds."
echo "Ctrl+C here ends Norvi."

# A person running this through sudo gets the program folder back as their own.
if [ -n "${SUDO_USER:-}" ] && [ "$(id -u)" -eq 0 ]; then
    chown -R "$SUDO_USER": build
    exec sudo -u "$SUDO_USER" --preserve-env=DISPLAY,XAUTHORITY,XDG_RUNTIME_DIR,DBUS_SESSION_BUS_ADDRESS build/norvi/norvi
fi
exec build/norvi/norvi
