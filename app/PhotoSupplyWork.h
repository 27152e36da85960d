// The photo supply's background worker: the state its thread touches, shared with the
// supply (see PhotoSupply.h). Only the supply's own files include this header.
#pragma once

#include "app/GivenUpImports.h"
#include "app/PhotoSupply.h"
#include "photos/DerivedCache.h"
#include "photos/LibraryLook.h"
#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A file changed this recently may still be being copied in.
inline constexpr int64_t kSettleNs = 1'500'000'000;

// The wall clock in nanoseconds, in the same units as file times.
int64_t nowNs();

// Everything the worker thread touches. The supply and the thread both hold it, so that a
// worker left behind by stop() keeps what it uses. Once `stopping` is set (under `mutex`),
// the worker no longer reaches the supply.
struct PhotoSupply::Work {
    Work(PhotoSupplySetup setupIn, PhotoSupply* ownerIn)
        : setup(std::move(setupIn)), log(setup.logPath), givenUp(setup.givenUpPath),
          owner(ownerIn) {
        if (setup.library)
            library.emplace(LibraryLookSetup{setup.roots, setup.exclusions, setup.exclusionText,
                                             setup.target, setup.indexFolder});
    }

    // One look, from the search to handing over what it found and made.
    struct Pass {
        LookReport report;
        std::vector<std::string> folders; // to be watched
        std::vector<std::string> ready;   // a library's photos ready when it was searched
        std::vector<std::string> made;    // cache entries this look made
        bool changed = false;
        bool lookAgain = false;
        bool batchShared = false; // a batch's photos have been shared
        std::chrono::steady_clock::time_point lastShared;
    };

    void run();
    void scanOnce(std::unique_lock<std::mutex>& lock);
    // Removes what the earlier version left, drops cache entries whose pictures are gone,
    // and notes the pictures that are not regular files. True when the plan's imports were
    // cut down to what fits now.
    bool tidyUp(ImportPlan& plan, Pass& pass);
    // Imports what the plan names; false when it stopped before the end (a show started, or
    // there was no room).
    bool importPictures(const ImportPlan& plan, Pass& pass);
    // Hands what is ready now to the supply.
    void share(Pass& pass, bool more);
    // The end of a look: the supply is notified, and the next look is planned.
    void handOver(std::unique_lock<std::mutex>& lock, Pass& pass);
    std::size_t batchSize() const { return static_cast<std::size_t>(std::max(setup.batchSize, 1)); }
    int64_t entryBytes() const { return cacheEntryBytes(derivedFormOf(setup.target)); }
    // A library larger than the cache imports only what fits in one look; the next look
    // continues from there. Paths of pictures that cannot be imported now would only take
    // memory.
    std::size_t mostImports() const {
        const int64_t fits = setup.cacheLimitBytes / std::max<int64_t>(entryBytes(), 1);
        return 2 * static_cast<std::size_t>(fits) + 256;
    }
    // The plan of what the folder or library needs now. What the look found goes to
    // `report`, and a library's folders go to `folders`, to be watched.
    ImportPlan look(std::vector<std::string>& folders, LookReport& report,
                    std::vector<std::string>& ready);
    // Pictures that failed, counted as their files are now.
    std::size_t unreadableNow() const;
    // Which of a library's folders are there now (none for the program's own folder).
    std::vector<bool> rootsPresent() const;
    // Hands the report to the supply on its thread (under `mutex`).
    void publish(LookReport report);
    // Drops the shown cache entries used longest ago (not the pinned batch) until one more
    // fits; false when it still does not.
    bool makeRoom(int64_t& cacheHolds, int64_t entryBytes);
    // Whether the next import may run now. While a show runs, imports wait, except in a
    // library larger than the cache: there the next batches are made while the show goes
    // through the current ones, so that the show moves on through the whole library.
    bool mayImport(std::unique_lock<std::mutex>& guard, bool outgrowsCache);
    // A show is running: what is made now joins it at its next batch.
    bool showing();
    // Logs a picture that cannot be imported, once for each state of the file.
    void noteFailure(const std::string& name, const ImportJobOutcome& outcome);
    bool triedBefore(const std::string& name, const FileStamp& stamp) const;
    // Plans name pictures by their name in the folder, or, in a library, by their path.
    std::string pathOf(const std::string& name) const {
        return !name.empty() && name[0] == '/' ? name : platform::joinPath(setup.folder, name);
    }

    const PhotoSupplySetup setup;
    std::optional<LibraryLooker> library;
    ImportLog log;
    GivenUpImports givenUp;
    PhotoSupply* const owner;
    std::atomic<bool> cancel{false};

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool paused = false;
    bool scanRequested = true;
    bool busy = true; // a scan or import is planned or running
    bool finished = false;
    // Originals that failed, with the file state they failed in; they are not tried again
    // until that state changes.
    std::map<std::string, FileStamp> failed;
    // The cache entries of the batch a show is about to build; they are never dropped to
    // make room.
    std::set<std::string> pinned;
    // Library folders that the watch saw change since the last look; they are listed again.
    std::set<std::string> changedFolders;
    std::vector<bool> rootsSeen; // rootsPresent() at the last look
    // An import waited for room that only a show can make. The folder is looked at again
    // after a show, or between two of its batches (that look then imports only the photos
    // needed next).
    bool roomWanted = false;
    bool lookDuringShow = false;
};
