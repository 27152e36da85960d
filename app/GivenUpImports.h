// The pictures whose import was given up because their decode took too long. They are
// kept in a small file in the user's cache folder, so that a file made to keep the
// decoder busy is not tried again at every start. An entry stays until the file changes
// (a different size or modification time).
#pragma once

#include "photos/DerivedPhotos.h"

#include <map>
#include <string>

class GivenUpImports {
public:
    // An empty `listPath` means the list is kept for this run only.
    explicit GivenUpImports(std::string listPath);

    bool contains(const std::string& picturePath, const FileStamp& stamp) const;
    // Written to the file at once; entries whose file has changed or is gone are dropped
    // at that point.
    void add(const std::string& picturePath, const FileStamp& stamp);

private:
    void load();
    void save() const;

    std::string listPath_;
    std::map<std::string, FileStamp> entries_;
};

// $XDG_CACHE_HOME/norvi/given-up, else ~/.cache/norvi/given-up; missing folders are
// created (mode 0700). Empty when neither variable names an absolute folder or the folder
// cannot be created.
std::string givenUpListPath();
