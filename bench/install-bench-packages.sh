#!/bin/sh
# Installs the Debian 12 packages the desktop benchmarks (bench/run_peer_bench.py) need:
# the test packages and the peer program glslideshow with xscreensaver's image loader;
# and those of bench/crop_compare.py: libvips's vipsthumbnail, OpenCV for Python with its
# face cascades and sample photos, and heif-enc for its HEIC picture.
# Runs as root, or through sudo for a person.
set -eu
cd "$(dirname "$0")/.."
tools/install-packages.sh --with-bench
crop_packages="libvips-tools python3-opencv opencv-data opencv-doc libheif-examples"
if [ "$(id -u)" -eq 0 ]; then
    as_root=""
else
    as_root="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086 # the list is meant to split into words
if ! $as_root apt-get install -y --no-install-recommends $crop_packages; then
    $as_root apt-get update
    $as_root apt-get install -y --no-install-recommends $crop_packages
fi
