#!/bin/sh
# Installs the Debian 12 packages needed to build, run and test Norvi, and with
# --with-bench those of the desktop benchmarks too.
# Runs as root, or through sudo for a person.
set -eu

packages="cmake g++ ninja-build pkg-config qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins
    qt6-translations-l10n libglu1-mesa-dev libegl-dev libxss-dev libx11-dev libgtest-dev
    libbenchmark-dev xdg-utils fonts-ipafont-gothic clang-format
    qt6-image-formats-plugins libheif-dev libde265-dev libjpeg-dev
    libwayland-dev libwayland-bin wayland-protocols plasma-wayland-protocols"
test_packages="xvfb xauth xdotool trayer openbox imagemagick x11-utils at-spi2-core
    x11-xserver-utils python3 python3-pyatspi python3-xlib dbus-daemon dbus-bin
    desktop-file-utils libglib2.0-bin locales
    mutter sway xwayland"
# Numbers in files and on screen must not follow a session's decimal comma; the tests check
# that under this locale.
test_locale="de_DE.UTF-8"

# The desktop benchmarks' peer, glslideshow, with xscreensaver's image loader.
bench_packages="xscreensaver-gl xscreensaver-data"

with_tests=""
for option in "$@"; do
    case "$option" in
    --with-tests) packages="$packages $test_packages"; with_tests=1 ;;
    --with-bench) packages="$packages $test_packages $bench_packages"; with_tests=1 ;;
    *) echo "usage: $0 [--with-tests] [--with-bench]" >&2; exit 2 ;;
    esac
done

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
else
    as_root="sudo"
fi

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $package"
    fi
done

export DEBIAN_FRONTEND=noninteractive
if [ -n "$missing" ]; then
    # shellcheck disable=SC2086 # the list is meant to split into words
    if ! $as_root apt-get install -y --no-install-recommends $missing; then
        $as_root apt-get update
        $as_root apt-get install -y --no-install-recommends $missing
    fi
fi

# locale -a lists it as de_DE.utf8.
has_test_locale() {
    locale -a 2>/dev/null | grep -qix "${test_locale%.UTF-8}.utf8"
}
if [ -n "$with_tests" ] && ! has_test_locale; then
    # Listed in locale.gen, so that a later locale-gen (an upgrade of locales) keeps it.
    entry="$test_locale UTF-8"
    if grep -q "^# *$entry\$" /etc/locale.gen 2>/dev/null; then
        $as_root sed -i "s/^# *$entry\$/$entry/" /etc/locale.gen
    elif ! grep -qx "$entry" /etc/locale.gen 2>/dev/null; then
        echo "$entry" | $as_root tee -a /etc/locale.gen >/dev/null
    fi
    $as_root locale-gen --keep-existing
    if ! has_test_locale; then
        echo "$0: the locale $test_locale could not be generated" >&2
        exit 1
    fi
fi
