#!/bin/sh
# makeShortcut.sh NAME PROGRAM FLAG
#
# Writes the program's shortcut, an XDG desktop entry named exactly NAME, for the program
# file PROGRAM in the current folder (the program folder: norvi starts us there).
# FLAG 1 puts it into the autostart folder, FLAG 0 onto the desktop. norvi finds and
# deletes the shortcut later under the same NAME, so the name is never altered.
# A file already under NAME is replaced only when it is a shortcut this script wrote for
# the same program file; anything else is left, and the script ends with exit code 3.
# Other failures end it with exit code 2.
set -eu

prog=makeShortcut.sh

fail() {
    printf '%s: %s\n' "$prog" "$1" >&2
    exit 2
}

[ "$#" -eq 3 ] || fail "usage: $prog NAME PROGRAM FLAG (got $# arguments)"
name=$1
program=$2
flag=$3

case $name in
    "" | . | .. | */*) fail "invalid shortcut name: '$name'" ;;
esac
[ -n "$program" ] || fail "empty program file name"

# The folder as it really is: $(pwd) alone would drop trailing newlines of the name.
folder=$(pwd -P && printf x)
folder=${folder%?x}
# Desktop entry values cannot hold control characters.
case $folder$program in
    *[[:cntrl:]]*) fail "the program path contains a control character" ;;
esac

# The folders are found by the same rules as norvi's own lookup, which decides where the
# shortcut is looked for and deleted: the two must never disagree.
home=${HOME:-}
case $home in
    /*) ;;
    *) home=$(getent passwd "$(id -u)" 2>/dev/null | cut -d: -f6) || home= ;;
esac
case $home in
    /*) ;;
    *) home= ;;
esac
case ${XDG_CONFIG_HOME:-} in
    /*) config_home=$XDG_CONFIG_HOME ;;
    *) config_home=${home:+$home/.config} ;;
esac

# The first line that starts with XDG_DESKTOP_DIR=" in user-dirs.dirs, up to the next
# double quote: "$HOME..." or an absolute path. Read, never sourced, so nothing in the
# file is run. Without a usable line the desktop is $HOME/Desktop.
desktop_dir() {
    value=
    # A regular file only: a pipe in its place would hold the script up for ever.
    if [ -n "$config_home" ] && [ -f "$config_home/user-dirs.dirs" ] &&
        [ -r "$config_home/user-dirs.dirs" ]; then
        value=$(awk '
            index($0, "XDG_DESKTOP_DIR=\"") == 1 {
                rest = substr($0, 18)
                end = index(rest, "\"")
                if (end > 0)
                    printf "=%s", substr(rest, 1, end - 1)
                exit
            }
        ' "$config_home/user-dirs.dirs")
        value=${value#=}
        # shellcheck disable=SC2016 # a literal $HOME, as the file writes it
        case $value in
            '$HOME'*) value=${home:+$home${value#'$HOME'}} ;;
            /*) ;;
            *) value= ;;
        esac
    fi
    if [ -n "$value" ]; then
        printf '%s' "$value"
    elif [ -n "$home" ]; then
        printf '%s' "$home/Desktop"
    fi
}

case $flag in
    1) target=${config_home:+$config_home/autostart} ;;
    0) target=$(desktop_dir && printf x) && target=${target%x} ;;
    *) fail "FLAG must be 1 (autostart) or 0 (desktop), not '$flag'" ;;
esac
[ -n "$target" ] || fail "cannot find the home folder"

# Escapes for a desktop entry string value: backslash doubled; a trailing blank as \s,
# since readers may trim it.
string_value() {
    printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/ $/\\s/'
}

# One Exec argument: inside double quotes " ` $ \ take a backslash, % is doubled as a
# literal percent sign, and the result is escaped once more as a string value.
exec_argument() {
    quoted=$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g')
    printf '%s' "\"$quoted\"" | sed -e 's/\\/\\\\/g'
}

# The Exec value that starts the program file. GLib looks for the value's first word as a
# program before it turns %% into %, and finds no file of that name: a path with a % is
# started through the shell, which gets it as its $0. norvi's shell/ShortcutEntry.cpp
# knows a shortcut by this value: the two must always agree.
exec_value() {
    # shellcheck disable=SC2016 # a literal $0, for the shell the entry starts
    case $1 in
        *%*) printf '%s%s' '/bin/sh -c "exec \\"\\$0\\"" ' "$(exec_argument "$1")" ;;
        *) exec_argument "$1" ;;
    esac
}

program_path=$folder/$program
exec_line=$(exec_value "$program_path")
# The value written for a path with a % before it was started through the shell.
plain_exec_line=$(exec_argument "$program_path")

# Whether the file is a shortcut this script wrote for the same program file: a regular
# file, no link, that begins with the [Desktop Entry] group, whose only Exec key has
# exec_line or plain_exec_line as its value.
own_shortcut() {
    [ -f "$1" ] && [ ! -L "$1" ] || return 1
    [ "$(wc -c <"$1" | tr -d ' ')" -le 65536 ] || return 1
    NORVI_EXEC=$exec_line NORVI_PLAIN_EXEC=$plain_exec_line awk '
        function trim(text) {
            sub(/^ +/, "", text)
            sub(/ +$/, "", text)
            return text
        }
        BEGIN { wanted = ENVIRON["NORVI_EXEC"] ""; plain = ENVIRON["NORVI_PLAIN_EXEC"] "" }
        NR == 1 {
            if ($0 != "[Desktop Entry]") { bad = 1; exit }
            next
        }
        /^\[/ { exit }
        {
            equals = index($0, "=")
            if (equals == 0 || trim(substr($0, 1, equals - 1)) != "Exec")
                next
            keys++
            value = trim(substr($0, equals + 1))
            matches = value == wanted || value == plain
        }
        END { exit (NR > 0 && !bad && keys == 1 && matches) ? 0 : 1 }
    ' <"$1"
}

mkdir -p "$target"
dest=$target/$name
if [ -e "$dest" ] || [ -L "$dest" ]; then
    if ! own_shortcut "$dest"; then
        printf '%s: %s\n' "$prog" "not a shortcut of this program, left as it is: $dest" >&2
        exit 3
    fi
fi

# Written beside its final place and moved over it, so no half-written shortcut appears.
tmp=$target/.norvi-shortcut.$$
(
    set -C
    : >"$tmp"
) || fail "cannot create a file in $target"
trap 'rm -f "$tmp"' EXIT
trap 'exit 1' HUP INT TERM

{
    printf '[Desktop Entry]\n'
    printf 'Type=Application\n'
    printf 'Name=%s\n' 'ノルビ'
    printf 'Comment=%s\n' '写真が立体的に流れるデスクトップの飾り'
    printf 'Exec=%s\n' "$exec_line"
    printf 'Path=%s\n' "$(string_value "$folder")"
    if [ -f "$folder/norvi.png" ]; then
        printf 'Icon=%s\n' "$(string_value "$folder/norvi.png")"
    fi
    printf 'Terminal=false\n'
    if [ "$flag" = 1 ]; then
        printf 'X-GNOME-Autostart-enabled=true\n'
    fi
} >"$tmp"

if [ "$flag" = 0 ]; then
    # Desktops start only launchers that are executable (and, for GNOME, trusted).
    chmod +x "$tmp"
fi
mv -f "$tmp" "$dest"
trap - EXIT
if [ "$flag" = 0 ] && command -v gio >/dev/null 2>&1; then
    gio set "$dest" metadata::trusted true >/dev/null 2>&1 || true
fi
