#!/bin/sh
# openfile.sh FILE
#
# Shows FILE (relative to the current folder, the program folder) in the desktop's
# application for it, without waiting. norvi passes the command line split at blanks,
# so a name with blanks arrives in pieces; they are joined again with one blank each.
set -eu

if [ "$#" -eq 0 ]; then
    echo "usage: openfile.sh FILE" >&2
    exit 2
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
xdg-open "$file" </dev/null &
