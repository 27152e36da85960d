#!/bin/sh
# Installs what the tests need, builds Norvi with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Tests that need a display start their
# own virtual X server, window manager and tray.
set -eu
cd "$(dirname "$0")/.."

tools/install-packages.sh --with-tests
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNORVI_SANITIZE=ON
cmake --build build-test
cd build-test
ctest --output-on-failure --timeout 600 "$@"
