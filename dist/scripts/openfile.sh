#!/bin/sh
# openfile.sh FILE
#
# Shows FILE (relative to the current folder, the program folder) in the desktop's
# application for it. norvi passes the command line split at blanks, so a name with blanks
# arrives in pieces; they are joined again with one blank each.
#
# The exit code tells norvi what went wrong, and norvi tells the user: xdg-open's own codes
# are passed on (2 no such file, 3 no program to open it, 4 opening failed, 5 not readable),
# 127 means there is no xdg-open, 64 no FILE was given.
set -eu

# How long xdg-open may take to fail, in tenths of a second.
FAILURE_WINDOW=50

if [ "$#" -eq 0 ]; then
    echo "usage: openfile.sh FILE" >&2
    exit 64
fi
file=$*
case $file in
    /*) ;;
    *) file=$PWD/$file ;; # absolute, so that a name starting with "-" is not an option
esac

if ! command -v xdg-open >/dev/null 2>&1; then
    echo "openfile.sh: xdg-open が見つかりません。xdg-utils をインストールしてください。" >&2
    exit 127
fi

# On most desktops xdg-open returns once the application has started; on a desktop it does
# not know, it runs the application itself and returns only when that is closed. So it gets
# a few seconds to fail, and still running after them, it has opened the file.
xdg-open "$file" </dev/null &
opener=$!
polls=$FAILURE_WINDOW
while kill -0 "$opener" 2>/dev/null; do
    polls=$((polls - 1))
    if [ "$polls" -le 0 ]; then
        exit 0
    fi
    sleep 0.1
done
status=0
wait "$opener" || status=$?
exit "$status"
