#!/bin/sh
# Installs the Debian 12 packages the desktop benchmarks (bench/run_peer_bench.py) need:
# the test packages and the peer program glslideshow with xscreensaver's image loader.
# Runs as root, or through sudo for a person.
set -eu
cd "$(dirname "$0")/.."
exec tools/install-packages.sh --with-bench
