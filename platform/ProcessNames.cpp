#include "platform/Files.h"
#include "platform/LinuxPlatform.h"

#include <cctype>
#include <climits>
#include <unistd.h>

namespace platform {

namespace {

bool allDigits(const std::string& s) {
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (!std::isdigit(c))
            return false;
    return true;
}

// The program file's name; when the link cannot be read (another user's process, a
// kernel thread) the kernel's short command name stands in.
std::string processName(const std::string& dir) {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink((dir + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n > 0) {
        std::string target(buffer, static_cast<size_t>(n));
        const std::string deleted = " (deleted)";
        if (target.size() > deleted.size() &&
            target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
            target.resize(target.size() - deleted.size());
        return fileNamePart(target);
    }
    auto comm = readFile(dir + "/comm");
    if (!comm)
        return std::string();
    while (!comm->empty() && comm->back() == '\n')
        comm->pop_back();
    return *comm;
}

} // namespace

bool listProcessNamesFrom(const std::string& procRoot, std::vector<std::string>& names) {
    auto entries = listDirectory(procRoot);
    if (!entries)
        return false;
    for (const std::string& entry : *entries) {
        if (!allDigits(entry))
            continue;
        std::string name = processName(joinPath(procRoot, entry));
        if (!name.empty()) // the process ended while we looked
            names.push_back(std::move(name));
    }
    return true;
}

} // namespace platform
