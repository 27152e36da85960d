#!/bin/sh
# Installs the Debian 12 packages needed to build, run and test Norvi, and with
# --with-bench those of the desktop benchmarks too.
# Runs as root, or through sudo for a person.
set -eu

packages="cmake g++ ninja-build pkg-config qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins
    qt6-translations-l10n libglu1-mesa-dev libegl-dev libxss-dev libx11-dev libgtest-dev
    libbenchmark-dev xdg-utils fonts-ipafont-gothic clang-format"
test_packages="xvfb xauth xdotool trayer openbox imagemagick x11-utils at-spi2-core
    x11-xserver-utils python3 python3-pyatspi dbus-daemon dbus-bin desktop-file-utils"

# The desktop benchmarks' peer, glslideshow, with xscreensaver's image loader.
bench_packages="xscreensaver-gl xscreensaver-data"

for option in "$@"; do
    case "$option" in
    --with-tests) packages="$packages $test_packages" ;;
    --with-bench) packages="$packages $test_packages $bench_packages" ;;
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
[ -z "$missing" ] && exit 0

export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086 # the list is meant to split into words
if ! $as_root apt-get install -y --no-install-recommends $missing; then
    $as_root apt-get update
    $as_root apt-get install -y --no-install-recommends $missing
fi
