#!/bin/sh
# A fresh machine's first run: clones the repository's committed state into a temporary
# folder, runs the README's run command there (tools/run.sh: packages, build, program
# folder, start) on a private X desktop with a tray, answers the first-run questions like
# a hurried person (Return on every box), and checks that Norvi comes up in the tray with
# the sample photos converted. Not part of the test run: it builds from scratch.
#
#   tests/e2e/fresh_checkout_check.sh [repository]     (default: this checkout)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repository=${1:-$(git -C "$here" rev-parse --show-toplevel)}
work=$(mktemp -d /tmp/norvi-fresh-XXXXXX)
pids=""

cleanup() {
    status=$?
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $pids; do
        wait "$pid" 2>/dev/null || true
    done
    if [ "$status" -ne 0 ]; then
        echo "FAILED; the run's output:" >&2
        tail -n 40 "$work/run.log" >&2 2>/dev/null || true
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT INT TERM

# wait_for SECONDS DESCRIPTION COMMAND...: polls COMMAND until it succeeds.
wait_for() {
    seconds=$1
    what=$2
    shift 2
    deadline=$(($(date +%s) + seconds))
    until "$@"; do
        if [ "$(date +%s)" -ge "$deadline" ]; then
            echo "timed out after $seconds s waiting for $what" >&2
            return 1
        fi
        sleep 0.5
    done
}

started=$(date +%s)
git clone --quiet "$repository" "$work/norvi"

# A user of our own: shortcuts, settings and the instance lock stay in the temporary folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The desktop: X server, window manager (message boxes take the focus), tray.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids="$pids $!"
exec 3>&-
wait_for 20 "the X server" test -s "$work/display"
DISPLAY=":$(cat "$work/display")"
export DISPLAY
openbox >"$work/openbox.log" 2>&1 &
pids="$pids $!"
trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
    >"$work/trayer.log" 2>&1 &
pids="$pids $!"
wait_for 20 "the tray" sh -c 'xdotool search --classname panel >/dev/null'
panel=$(xdotool search --classname panel | head -n 1)

# The README's run command. The machine may be shared: two build jobs at most.
(cd "$work/norvi" && CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2} \
    tools/run.sh) >"$work/run.log" 2>&1 &
run=$!
pids="$pids $run"

# Norvi is the process the run command turns into (exec) once the build is done.
norvi_started() {
    [ "$(readlink "/proc/$run/exe" 2>/dev/null)" = "$work/norvi/build/norvi/norvi" ]
}
wait_for 3600 "the build and the start of Norvi" norvi_started
built=$(date +%s)
echo "built and started in $((built - started)) s"

# First run: every question and notice answered with Return, until the star is in the tray.
in_tray() {
    xwininfo -tree -id "$panel" | grep -o '0x[0-9a-f]*' | sort -u >"$work/embedded"
    for id in $(xdotool search --pid "$run" 2>/dev/null); do
        if grep -qx "$(printf '0x%x' "$id")" "$work/embedded"; then
            return 0
        fi
    done
    return 1
}
answer_boxes() {
    for box in $(xdotool search --onlyvisible --pid "$run" --name 'ノルビ' 2>/dev/null); do
        timeout 5 xdotool windowactivate --sync "$box" key Return 2>/dev/null || true
    done
    in_tray
}
wait_for 120 "Norvi's star in the tray" answer_boxes
echo "in the tray $(($(date +%s) - built)) s after the start"

# The samples were converted into the photo form at the first start.
photos="$work/norvi/build/norvi/bmp"
converted=$(find "$photos" -name '*.dat' | wc -l)
left=$(find "$photos" -name '*.bmp' | wc -l)
if [ "$converted" -lt 6 ] || [ "$left" -ne 0 ]; then
    echo "the sample photos were not converted: $converted .dat, $left .bmp in $photos" >&2
    exit 1
fi
echo "$converted sample photos converted"
kill -s TERM "$run"
wait "$run" || true
echo "fresh checkout check passed in $(($(date +%s) - started)) s"
