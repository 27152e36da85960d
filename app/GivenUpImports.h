// The pictures whose import was given up on because their decode took too long. They are
// kept in a small file under the user's cache folder, so that a file made to keep the
// decoder busy is not tried again at every start; an entry holds until the file changes
// (another size or modification time).
#pragma once

#include "photos/DerivedPhotos.h"

#include <map>
#include <string>

class GivenUpImports {
public:
    // `listPath` empty: kept for this run only.
    explicit GivenUpImports(std::string listPath);

    bool contains(const std::string& picturePath, const FileStamp& stamp) const;
    // Written through at once; entries whose file has changed or gone are dropped then.
    void add(const std::string& picturePath, const FileStamp& stamp);

private:
    void load();
    void save() const;

    std::string listPath_;
    std::map<std::string, FileStamp> entries_;
};

// $XDG_CACHE_HOME/norvi/given-up, else ~/.cache/norvi/given-up; the folders are made (mode
// 0700) when missing. Empty when neither variable names an absolute folder or it cannot
// be made.
std::string givenUpListPath();
