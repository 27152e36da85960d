#include "platform/FakePlatform.h"

#include <filesystem>

namespace platform {

bool FakePlatform::listProcessNames(std::vector<std::string>& names) {
    if (!processListWorks)
        return false;
    names.insert(names.end(), processes.begin(), processes.end());
    return true;
}

std::string FakePlatform::specialFolderPath(SpecialFolder folder) {
    auto it = folders.find(folder);
    return it == folders.end() ? std::string() : it->second;
}

bool FakePlatform::launchCommand(const std::string& commandLine) {
    launched.push_back(commandLine);
    std::error_code ec;
    launchedFrom.push_back(std::filesystem::current_path(ec).string());
    return launchResult;
}

bool FakePlatform::launchWatchedCommand(const std::string& commandLine,
                                        std::function<void(int exitCode)> ended) {
    if (!launchCommand(commandLine))
        return false;
    watched.push_back(std::move(ended));
    return true;
}

bool FakePlatform::launchWatchedArguments(const std::vector<std::string>& arguments,
                                          std::function<void(int exitCode)> ended) {
    launchedArguments.push_back(arguments);
    std::error_code ec;
    launchedFrom.push_back(std::filesystem::current_path(ec).string());
    if (!launchResult)
        return false;
    watched.push_back(std::move(ended));
    return true;
}

void FakePlatform::releaseInstanceLock(int handle) {
    releasedLocks.push_back(handle);
    auto it = lockNames.find(handle);
    if (it != lockNames.end()) {
        heldLocks.erase(it->second);
        lockNames.erase(it);
    }
}

InstanceLockResult FakePlatform::acquireInstanceLock(const std::string& name, int& handle,
                                                     std::string* error) {
    handle = -1;
    if (!lockWorks) {
        if (error)
            *error = lockError;
        return InstanceLockResult::Failed;
    }
    if (heldLocks.count(name))
        return InstanceLockResult::AlreadyHeld;
    heldLocks.insert(name);
    handle = nextHandle_++;
    lockNames[handle] = name;
    return InstanceLockResult::Acquired;
}

ScopedFakePlatform::ScopedFakePlatform() : previous_(installed()) {
    install(&fake);
}
ScopedFakePlatform::~ScopedFakePlatform() {
    install(previous_);
}

} // namespace platform
