#include "tests/shell/DesktopEntry.h"

#include <sstream>

namespace desktopentry {

std::optional<std::map<std::string, std::string>> parse(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != "[Desktop Entry]")
        return std::nullopt;
    std::map<std::string, std::string> keys;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[')
            break; // another group
        auto equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            return std::nullopt;
        std::string key = line.substr(0, equals);
        // Blanks around the value are dropped, as the strictest readers do; a blank that
        // belongs to the value has to be written as \s.
        std::string value = line.substr(equals + 1);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of(' ') + 1);
        if (!keys.emplace(key, value).second)
            return std::nullopt; // a key given twice
    }
    return keys;
}

std::optional<std::string> unescapeString(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        if (++i == raw.size())
            return std::nullopt;
        switch (raw[i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

std::optional<std::vector<std::string>> execArguments(const std::string& exec) {
    const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::vector<std::string> args;
    std::string arg;
    bool inArg = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (c == ' ') {
            if (inArg)
                args.push_back(arg);
            arg.clear();
            inArg = false;
            continue;
        }
        inArg = true;
        if (c == '"') {
            for (++i;; ++i) {
                if (i == exec.size())
                    return std::nullopt; // unterminated
                if (exec[i] == '"')
                    break;
                if (exec[i] == '\\') {
                    if (++i == exec.size() ||
                        std::string("\"`$\\").find(exec[i]) == std::string::npos)
                        return std::nullopt;
                } else if (exec[i] == '`' || exec[i] == '$') {
                    return std::nullopt; // must be escaped inside quotes
                }
                arg += exec[i];
            }
            continue;
        }
        if (reserved.find(c) != std::string::npos)
            return std::nullopt;
        arg += c;
    }
    if (inArg)
        args.push_back(arg);
    // Field codes come last: %% is the only one a literal path may contain.
    for (std::string& a : args) {
        std::string resolved;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] != '%') {
                resolved += a[i];
                continue;
            }
            if (++i == a.size() || a[i] != '%')
                return std::nullopt;
            resolved += '%';
        }
        a = resolved;
    }
    return args;
}

} // namespace desktopentry
