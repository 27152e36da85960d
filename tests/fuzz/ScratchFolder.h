// A private folder for the files a fuzz entry writes, made once per process and removed at
// exit (a run that finds a crash ends without tidying up and leaves it behind). In memory
// where the system offers it: the settings writer syncs every file it writes, which on a
// disk would slow each run down to the disk's pace.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace fuzzsupport {

class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ec;
        std::filesystem::path parent = "/dev/shm";
        if (!std::filesystem::is_directory(parent, ec))
            parent = std::filesystem::temp_directory_path();
        std::string pattern = (parent / "norvi-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed in " + parent.string());
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string file(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

inline const ScratchFolder& scratch() {
    static ScratchFolder folder;
    return folder;
}

} // namespace fuzzsupport
