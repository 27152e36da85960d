#!/bin/sh
# openblog.sh
#
# Opens Norvi's about page, Help/About.htm in the current folder (the program folder),
# through openfile.sh beside this script. The exit codes are openfile.sh's, and 66 when
# openfile.sh is missing.
set -eu

# The folder of this script, without tools from PATH.
case $0 in
    */*) here=${0%/*} ;;
    *) here=. ;;
esac
if [ ! -f "$here/openfile.sh" ]; then
    echo "openblog.sh: openfile.sh がありません。" >&2
    exit 66
fi
exec /bin/sh "$here/openfile.sh" Help/About.htm
