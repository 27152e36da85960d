#include "platform/Files.h"
#include "platform/LinuxPlatform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

// The activation monitor scans every process twice a second for as long as Norvi runs,
// so the scan is kept to one system call for most processes (paths relative to the open
// process folder) and to none for a kernel thread.

namespace platform {

namespace {

bool allDigits(const char* s) {
    if (!*s)
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

std::optional<std::string> readAll(int folder, const std::string& path) {
    int fd = ::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(chunk, static_cast<size_t>(n));
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    return text;
}

// Kernel threads have no program file, and a Windows process snapshot does not list them
// either. They are the children of kthreadd, which the kernel lists in one file, so they
// are passed over without a look at each. Pid 2 is kthreadd unless the process folder
// belongs to a container, so its flags are checked first.
class KernelThreads {
public:
    explicit KernelThreads(int procFolder) {
        if (!isKernelThread(procFolder, "2/stat"))
            return;
        const std::string text = readAll(procFolder, "2/task/2/children").value_or("");
        const char* p = text.c_str();
        char* end = nullptr;
        for (long n = std::strtol(p, &end, 10); end != p; n = std::strtol(p, &end, 10)) {
            pids_.push_back(n);
            p = end;
        }
        std::sort(pids_.begin(), pids_.end());
    }

    bool contains(const char* pid) const {
        return std::binary_search(pids_.begin(), pids_.end(), std::strtol(pid, nullptr, 10));
    }

private:
    static constexpr unsigned long kernelThreadFlag = 0x00200000; // PF_KTHREAD

    // The flags are the seventh field after the command name, which ends at the last ')'.
    static bool isKernelThread(int procFolder, const char* statPath) {
        auto stat = readAll(procFolder, statPath);
        if (!stat)
            return false;
        auto close = stat->rfind(')');
        if (close == std::string::npos)
            return false;
        const char* p = stat->c_str() + close + 1;
        for (int field = 0; field < 6; ++field) {
            while (*p == ' ')
                ++p;
            while (*p && *p != ' ')
                ++p;
        }
        char* end = nullptr;
        unsigned long flags = std::strtoul(p, &end, 10);
        return end != p && (flags & kernelThreadFlag) != 0;
    }

    std::vector<long> pids_;
};

// The program file's name; when the link cannot be read (another user's process) the
// kernel's short command name stands in. Empty for a process that ended while we looked.
std::string processName(int procFolder, const char* pid) {
    char buffer[PATH_MAX];
    const std::string pidFolder = std::string(pid) + "/";
    ssize_t n = ::readlinkat(procFolder, (pidFolder + "exe").c_str(), buffer, sizeof buffer - 1);
    if (n > 0) {
        std::string target(buffer, static_cast<size_t>(n));
        const std::string deleted = " (deleted)";
        if (target.size() > deleted.size() &&
            target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
            target.resize(target.size() - deleted.size());
        return fileNamePart(target);
    }
    auto comm = readAll(procFolder, pidFolder + "comm");
    if (!comm)
        return std::string();
    while (!comm->empty() && comm->back() == '\n')
        comm->pop_back();
    return *comm;
}

} // namespace

bool listProcessNamesFrom(const std::string& procRoot, std::vector<std::string>& names) {
    DIR* dir = ::opendir(procRoot.c_str());
    if (!dir)
        return false;
    const int procFolder = ::dirfd(dir);
    const KernelThreads kernelThreads(procFolder);
    while (dirent* entry = ::readdir(dir)) {
        if (!allDigits(entry->d_name) || kernelThreads.contains(entry->d_name))
            continue;
        std::string name = processName(procFolder, entry->d_name);
        if (!name.empty())
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    return true;
}

} // namespace platform
