"""An independent reader of the desktop entry files the shortcut script writes, after the
freedesktop.org Desktop Entry Specification: the keys of the [Desktop Entry] group, string
escapes, and the argument list of an Exec value as a launcher would start it."""

STRING_ESCAPES = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
# Characters an Exec argument may hold only inside double quotes.
RESERVED = set(" \t\n\"'\\><~|&;$*?#()`")
QUOTED_ESCAPES = set("\"`$\\")


class EntryError(ValueError):
    pass


def keys(text):
    """The keys of the [Desktop Entry] group and their raw values."""
    lines = text.split("\n")
    if not lines or lines[0] != "[Desktop Entry]":
        raise EntryError("the file does not start with [Desktop Entry]")
    found = {}
    for line in lines[1:]:
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            break
        key, sep, value = line.partition("=")
        if not sep or not key:
            raise EntryError(f"not a key: {line!r}")
        if key in found:
            raise EntryError(f"key {key} given twice")
        found[key] = value.strip(" ")
    return found


def unescape(raw):
    """A string value with its escapes resolved."""
    out = []
    chars = iter(raw)
    for c in chars:
        if c != "\\":
            out.append(c)
            continue
        escaped = next(chars, None)
        if escaped not in STRING_ESCAPES:
            raise EntryError(f"bad escape in {raw!r}")
        out.append(STRING_ESCAPES[escaped])
    return "".join(out)


def exec_arguments(exec_value):
    """The program and arguments of an unescaped Exec value. Only the field code %% (a
    literal percent sign) is accepted: a shortcut of Norvi passes no files or URLs."""
    args = []
    arg = None
    i = 0
    while i < len(exec_value):
        c = exec_value[i]
        if c == " ":
            if arg is not None:
                args.append(arg)
            arg = None
        elif c == '"':
            arg = arg or ""
            i += 1
            while True:
                if i == len(exec_value):
                    raise EntryError(f"unterminated quote in {exec_value!r}")
                c = exec_value[i]
                if c == '"':
                    break
                if c == "\\":
                    i += 1
                    if i == len(exec_value) or exec_value[i] not in QUOTED_ESCAPES:
                        raise EntryError(f"bad escape inside quotes in {exec_value!r}")
                    c = exec_value[i]
                elif c in "`$":
                    raise EntryError(f"unescaped {c} inside quotes in {exec_value!r}")
                arg += c
                i += 1
        elif c in RESERVED:
            raise EntryError(f"reserved {c!r} outside quotes in {exec_value!r}")
        else:
            arg = (arg or "") + c
        i += 1
    if arg is not None:
        args.append(arg)
    return [_field_codes(a) for a in args]


def _field_codes(arg):
    out = []
    i = 0
    while i < len(arg):
        if arg[i] == "%":
            if arg[i + 1:i + 2] != "%":
                raise EntryError(f"field code in {arg!r}")
            i += 1
        out.append(arg[i])
        i += 1
    return "".join(out)
