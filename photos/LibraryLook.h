// One look at a photo library, made in the background: the search of its folders (only
// those that changed since the index kept in the cache was made), what needs importing,
// and which of its photos are ready in the cache. Nothing in the library is written.
#pragma once

#include "photos/DerivedCache.h"
#include "photos/LibraryIndex.h"
#include "photos/LibraryScan.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct LibraryLookSetup {
    std::vector<std::string> roots;
    std::vector<std::string> excludePatterns;
    std::string exclusionText; // the setting the patterns came from
    ImportTarget target;       // its cacheFolder holds the photos
    // Where the index is kept between runs (the program's cache folder); empty: this run only.
    std::string indexFolder;
};

struct LibraryLook {
    // What to import, on from the picture imported last (a library larger than the cache is
    // shown through over time, not only its first pictures).
    ImportPlan plan;
    std::vector<std::string> folders;     // every folder searched, to be watched
    std::vector<std::string> readyPhotos; // cache entries of pictures ready now, path order
    std::size_t pictures = 0;             // pictures found, those that are no files included
    std::size_t foldersSeen = 0;
    std::size_t foldersRead = 0; // listed again, not taken from the index
    bool rootsMissing = false;   // not one of the roots is there: the index is kept for them
    bool partial = false;        // a quick first look: the first pictures only
};

class LibraryLooker {
public:
    explicit LibraryLooker(LibraryLookSetup setup);

    // Searches the library. A library never searched before is first looked at (once) for
    // its `firstPictures` first pictures only; `changed` names folders a watch saw change,
    // listed again whatever their times say.
    // At most `mostImports` pictures are planned for import, starting after the picture
    // imported last.
    LibraryLook look(const std::function<bool()>& keepGoing, std::size_t firstPictures,
                     const std::set<std::string>& changed, std::size_t mostImports);
    // The picture imported last: the next look's imports go on from it.
    void noteImported(const std::string& picturePath);
    // Keeps the index in the cache when it changed.
    void keep();
    // A whole search has been made (in this run or an earlier one, kept in the cache).
    bool searchedBefore() const { return searchedBefore_; }

private:
    LibraryLookSetup setup_;
    std::string indexPath_;
    std::optional<LibraryIndex> index_;
    bool loaded_ = false;
    bool searchedBefore_ = false;
    bool quickLookMade_ = false;
    bool unsaved_ = false;
};
