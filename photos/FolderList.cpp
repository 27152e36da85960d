#include "photos/FolderList.h"

#include <cerrno>
#include <dirent.h>
#include <fnmatch.h>

bool listFolder(const std::string& folder, const std::string& pattern,
                std::vector<std::string>& list) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool matched = false;
    bool readFailed = false;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            readFailed = errno != 0;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
            list.push_back(name);
            matched = true;
        }
    }
    ::closedir(dir);
    return matched && !readFailed;
}
