#!/usr/bin/python3
"""Keeps the folders' include direction: each folder includes itself and the folders below it.

    check_layers.py ROOT [FILE ...]          check every source of ROOT's folders, or FILEs
    check_layers.py --expect-fail ROOT ...   succeed only when the offences found are exactly
                                             the include lines marked "// not allowed"

Prints one line per offence, "file:line: folder -> folder not allowed", and exits 1 when
there is any; 2 when there is nothing to check or a FILE is not a checked folder's.
"""

import argparse
import pathlib
import re
import sys

# app → shell, render → photos → settings → platform; unlink, the second program, is built
# on shell. Each folder may include itself and the folders listed for it, nothing else.
ALLOWED = {
    "app": {"shell", "render", "photos", "settings", "platform"},
    "render": {"photos", "settings", "platform"},
    "shell": {"settings", "platform"},
    "photos": {"settings", "platform"},
    "settings": {"platform"},
    "platform": set(),
    "unlink": {"shell", "platform"},
}

SUFFIXES = {".cpp", ".h"}
MARK = "// not allowed"
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]')


def included_folder(line, root):
    """The project folder an include line names, or None for any other line."""
    match = INCLUDE.match(line)
    if not match or "/" not in match.group(2):
        return None
    folder = match.group(2).split("/", 1)[0]
    if folder in ALLOWED:
        return folder
    # No layer may include a quoted path into another folder of the project (tests/,
    # bench/ ...) either. Angle brackets there mean system and Qt headers.
    if match.group(1) == '"' and (root / folder).is_dir():
        return folder
    return None


def usage_error(message):
    print(message, file=sys.stderr)
    sys.exit(2)


def sources(root, names):
    """(path, folder) of every file to check; the folder is the path's first part."""
    if names:
        found = []
        for name in names:
            path = pathlib.Path(name).resolve()
            try:
                folder = path.relative_to(root).parts[0]
            except ValueError:
                usage_error(f"{name}: not inside {root}")
            if folder not in ALLOWED or not path.is_file():
                usage_error(f"{name}: not a source file of a checked folder")
            found.append((path, folder))
        return found
    return [
        (path, folder)
        for folder in sorted(ALLOWED)
        for path in sorted((root / folder).rglob("*"))
        if path.suffix in SUFFIXES and path.is_file()
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--expect-fail", action="store_true")
    parser.add_argument("root")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    root = pathlib.Path(args.root).resolve()

    files = sources(root, args.files)
    if not files:
        usage_error(f"{root}: no sources to check")

    offences, marked = set(), set()
    for path, folder in files:
        shown = path.relative_to(root).as_posix()
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, start=1):
            if line.rstrip().endswith(MARK):
                marked.add((shown, number))
            target = included_folder(line, root)
            if target and target != folder and target not in ALLOWED[folder]:
                print(f"{shown}:{number}: {folder} -> {target} not allowed")
                offences.add((shown, number))

    if not args.expect_fail:
        return 1 if offences else 0
    # The self-test: every marked line must be caught and nothing else.
    for shown, number in sorted(marked - offences):
        print(f"{shown}:{number}: marked but not caught")
    for shown, number in sorted(offences - marked):
        print(f"{shown}:{number}: caught but not marked")
    if not marked:
        print("no line is marked; nothing shows that an offence is caught")
    return 0 if marked and offences == marked else 1


if __name__ == "__main__":
    sys.exit(main())
