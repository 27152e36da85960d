#!/bin/sh
# Installs the Debian 12 packages the desktop benchmarks (bench/run_peer_bench.py) need on
# top of the test packages: the peer program glslideshow with xscreensaver's image loader.
# Runs as root, or through sudo for a person.
set -eu
cd "$(dirname "$0")/.."

tools/install-packages.sh --with-tests

packages="xscreensaver-gl xscreensaver-data"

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
