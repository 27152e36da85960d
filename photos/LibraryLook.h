// One look at a photo library, made in the background: the search of its folders, what
// needs importing, and which of its photos are ready in the cache. Nothing in the library
// is written.
#pragma once

#include "photos/DerivedCache.h"
#include "photos/LibraryScan.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

struct LibraryLookSetup {
    std::vector<std::string> roots;
    std::vector<std::string> excludePatterns;
    std::string exclusionText; // the setting the patterns came from
    ImportTarget target;       // its cacheFolder holds the photos
};

struct LibraryLook {
    ImportPlan plan;
    std::vector<std::string> folders; // the folders searched, to be watched
    std::size_t pictures = 0;         // pictures found, those that are no files included
    std::size_t foldersSeen = 0;
    std::size_t foldersRead = 0; // listed again, not taken from what the last search knew
    bool rootsMissing = false;   // not one of the roots is there
    bool partial = false;        // stopped early: the first pictures only
};

class LibraryLooker {
public:
    explicit LibraryLooker(LibraryLookSetup setup);

    // Searches the library. `firstPictures` stops the search once that many are found (a
    // quick first look); `changed` names folders a watch saw change, listed again.
    LibraryLook look(const std::function<bool()>& keepGoing, std::size_t firstPictures,
                     const std::set<std::string>& changed);
    // The cache entries of the last search's pictures that are ready now, in path order.
    std::vector<std::string> readyPhotos() const;
    // A whole search has been made (in this run or an earlier one, kept in the cache).
    bool searchedBefore() const { return searchedBefore_; }

private:
    LibraryLookSetup setup_;
    LibraryScan last_;
    bool searchedBefore_ = false;
};
