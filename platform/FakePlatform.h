// A scripted platform for tests: the clock, input, keys, processes and folders are plain
// members that a test sets; launched command lines are recorded instead of run.
#pragma once

#include "platform/Platform.h"

#include <map>
#include <set>

namespace platform {

class FakePlatform : public Platform {
public:
    uint32_t now = 0;
    std::optional<uint32_t> lastInput = 0u;
    bool shift = false;
    bool processListWorks = true;
    std::vector<std::string> processes;
    bool displaySaver = false;
    bool inhibited = false;
    bool fullScreen = false;
    int inhibitionAsks = 0; // how often idleInhibited() was called
    int fullScreenAsks = 0; // how often otherWindowFullScreen() was called
    std::map<SpecialFolder, std::string> folders;
    std::vector<std::string> launched;     // command lines, in order
    std::vector<std::string> launchedFrom; // current directory at each launch
    // The argument lists of launchWatchedArguments, in order; their directories go into
    // launchedFrom too.
    std::vector<std::vector<std::string>> launchedArguments;
    bool launchResult = true;
    std::string exePath = "/opt/norvi/norvi";
    std::set<std::string> heldLocks; // locks "held by another process"
    bool lockWorks = true;
    std::string lockError = "fake lock failure"; // the reason given while !lockWorks
    std::vector<int> releasedLocks;
    // The `ended` of each watched command that started, in order: calling one ends it.
    std::vector<std::function<void(int exitCode)>> watched;

    uint32_t milliseconds() override { return now; }
    std::optional<uint32_t> lastInputTime() override { return lastInput; }
    bool shiftDown() override { return shift; }
    bool listProcessNames(std::vector<std::string>& names) override;
    bool displaySaverActive() override { return displaySaver; }
    bool idleInhibited() override {
        ++inhibitionAsks;
        return inhibited;
    }
    bool otherWindowFullScreen() override {
        ++fullScreenAsks;
        return fullScreen;
    }
    std::string specialFolderPath(SpecialFolder folder) override;
    bool launchCommand(const std::string& commandLine) override;
    InstanceLockResult acquireInstanceLock(const std::string& name, int& handle,
                                           std::string* error) override;
    void releaseInstanceLock(int handle) override;
    std::string executablePath() override { return exePath; }
    // Recorded in `launched` like launchCommand.
    bool launchWatchedCommand(const std::string& commandLine,
                              std::function<void(int exitCode)> ended) override;
    // Recorded in `launchedArguments`; its `ended` joins `watched`.
    bool launchWatchedArguments(const std::vector<std::string>& arguments,
                                std::function<void(int exitCode)> ended) override;

private:
    int nextHandle_ = 100;
    std::map<int, std::string> lockNames;
};

// Installs a fake for the lifetime of a test scope and restores the previous platform.
class ScopedFakePlatform {
public:
    ScopedFakePlatform();
    ~ScopedFakePlatform();
    ScopedFakePlatform(const ScopedFakePlatform&) = delete;
    ScopedFakePlatform& operator=(const ScopedFakePlatform&) = delete;
    FakePlatform fake;

private:
    Platform* previous_;
};

} // namespace platform
