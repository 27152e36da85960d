// Small helpers for the shell and unlink tests: a temporary folder, files written and all
// of a folder looked at, the current directory put back after a test, and the message
// boxes captured instead of shown.
#pragma once

#include "tests/support/TempFolder.h"

#include "platform/MessageBox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

using testsupport::TempFolder;

// Creates the file and any folders above it.
inline void writeFile(const std::string& path, const std::string& text = "x") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every path under `folder`, links not followed, with what it is: a file's bytes, where a
// link leads, or the kind of anything else. Pipes are not opened.
inline std::map<std::string, std::string> snapshot(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status))
            found[path] = "link to " + fs::read_symlink(entry.path()).string();
        else if (fs::is_regular_file(status))
            found[path] = "file " + readBytes(path);
        else if (fs::is_directory(status))
            found[path] = "folder";
        else
            found[path] = "other";
    }
    return found;
}

class CurrentDirectoryGuard {
public:
    CurrentDirectoryGuard() : saved_(std::filesystem::current_path()) {}
    ~CurrentDirectoryGuard() {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

private:
    std::filesystem::path saved_;
};

// Records every notice instead of showing a box; `onShow` runs while the "box" is open.
class ShownMessages {
public:
    ShownMessages() {
        messages::setPresenter({[this](const std::string& text) {
                                    texts.push_back(text);
                                    if (onShow)
                                        onShow(text);
                                },
                                nullptr});
    }
    ~ShownMessages() { messages::setPresenter({}); }
    ShownMessages(const ShownMessages&) = delete;
    ShownMessages& operator=(const ShownMessages&) = delete;

    std::vector<std::string> texts;
    std::function<void(const std::string&)> onShow;
};

} // namespace testsupport
