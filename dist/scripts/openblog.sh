#!/bin/sh
# openblog.sh
#
# Opens the project's web page in the desktop's browser, without waiting.
set -eu

# The project page.
PROJECT_PAGE=https://example.org/norvi

if ! command -v xdg-open >/dev/null 2>&1; then
    echo "openblog.sh: xdg-open が見つかりません。xdg-utils をインストールしてください。" >&2
    exit 127
fi
xdg-open "$PROJECT_PAGE" </dev/null &
