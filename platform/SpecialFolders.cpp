#include "platform/CacheFolder.h"
#include "platform/Files.h"
#include "platform/LinuxPlatform.h"

#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace platform {

namespace {

std::string configFolder(const std::string& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return config;
    return home.empty() ? std::string() : home + "/.config";
}

// XDG_DESKTOP_DIR as user-dirs.dirs records it: "$HOME/..." or an absolute path.
std::string desktopFromUserDirs(const std::string& config, const std::string& home) {
    // A few lines; anything larger (or a pipe in its place) is not the file xdg-user-dirs
    // writes.
    auto text = readFile(config + "/user-dirs.dirs", 64 * 1024);
    if (!text)
        return std::string();
    std::istringstream lines(*text);
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=\"";
    while (std::getline(lines, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        auto end = line.find('"', key.size());
        if (end == std::string::npos)
            return std::string();
        std::string value = line.substr(key.size(), end - key.size());
        if (value.rfind("$HOME", 0) == 0)
            return home.empty() ? std::string() : home + value.substr(5);
        return value.rfind('/', 0) == 0 ? value : std::string();
    }
    return std::string();
}

} // namespace

std::string specialFolderFromEnvironment(SpecialFolder folder) {
    std::string home = homeFolder();
    std::string config = configFolder(home);
    if (folder == SpecialFolder::Startup)
        return config.empty() ? std::string() : config + "/autostart";
    if (!config.empty())
        if (std::string desktop = desktopFromUserDirs(config, home); !desktop.empty())
            return desktop;
    return home.empty() ? std::string() : home + "/Desktop";
}

} // namespace platform
