#include "shell/ShortcutEntry.h"

#include <string_view>

namespace {

// One Exec argument: inside double quotes " ` $ \ take a backslash, and % is doubled as a
// literal percent sign.
std::string quotedArgument(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    return quoted + "\"";
}

// An Exec value escaped once more as a desktop entry string: its backslashes doubled.
std::string asStringValue(const std::string& exec) {
    std::string value;
    for (char c : exec) {
        value += c;
        if (c == '\\')
            value += '\\';
    }
    return value;
}

// GLib looks for the Exec line's first word as a program before it turns %% into %, and
// finds no program file of that name: a path with a % is started through the shell.
const char* const kThroughShell = "/bin/sh -c \"exec \\\"\\$0\\\"\" ";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::string shortcutExecValue(const std::string& programPath) {
    const std::string argument = quotedArgument(programPath);
    const bool hasPercent = programPath.find('%') != std::string::npos;
    return asStringValue(hasPercent ? kThroughShell + argument : argument);
}

bool startsProgram(const std::string& entry, const std::string& programPath) {
    const std::string wanted = shortcutExecValue(programPath);
    const std::string plain = asStringValue(quotedArgument(programPath));
    std::string_view rest = entry;
    bool firstLine = true;
    int execKeys = 0;
    bool matches = false;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (firstLine) {
            if (line != "[Desktop Entry]")
                return false;
            firstLine = false;
            continue;
        }
        if (!line.empty() && line.front() == '[')
            break; // the next group
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || trimmed(line.substr(0, equals)) != "Exec")
            continue;
        ++execKeys;
        const std::string_view value = trimmed(line.substr(equals + 1));
        matches = value == wanted || value == plain;
    }
    return execKeys == 1 && matches;
}
