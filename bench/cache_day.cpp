// A day of shows from a library larger than the cache. It runs through the cache's own
// functions (DerivedCache.h) with a small entry form, so that a day takes seconds. Before
// each show the background import fills the cache the way the program's import does: to
// make room for the next photo it trims the shown photos used longest ago, never a photo
// not shown yet and never what this look made. Then the show builds its batches from the
// cached photos (the batch it starts with is pinned, and each photo is marked as used).
// The program prints the most the cache ever held against its limit, which entries the
// trims took, and how much of the library the day showed.
//
//     bench_cache_day [pictures [shows [batches per show [cache photos]]]]
#include "photos/DerivedCache.h"
#include "photos/ImportRotation.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

int64_t nowNs() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// How the look picks the pictures to import among those without a photo in the cache.
enum class Order {
    Path,    // the library's path order from its start, at every look
    Rotation // on from the picture imported last, round the library (rotateFromCursor)
};

struct Day {
    int pictures = 100'000;
    int shows = 16;
    int batchesPerShow = 45;
    int cachePhotos = 1365;
    int L = 6;
    Order order = Order::Path;
};

struct DayFigures {
    int64_t limit = 0;
    int64_t mostHeld = 0;
    int stored = 0;
    int dropped = 0;
    int trims = 0;
    int pinnedDropped = 0;
    int madeThisLookDropped = 0;
    // Dropped entries that had been used after an entry the same trim kept (pinned and this
    // look's aside): 0 when every trim took what was used longest ago.
    int droppedBeforeOlder = 0;
    int droppedNeverShown = 0;
    std::size_t shown = 0;
    std::size_t imported = 0;
    std::size_t unshownAtEnd = 0; // imported and waiting for their first show
};

class Simulation {
public:
    Simulation(const Day& day, std::string folder)
        : day_(day), folder_(std::move(folder)), form_{16, 16, true},
          entryBytes_(cacheEntryBytes(form_)), bytes_(static_cast<std::size_t>(entryBytes_), 'x'),
          random_(5) {
        figures_.limit = entryBytes_ * day.cachePhotos;
        for (int i = 0; i < day.pictures; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/library/%d/%03d/IMG_%06d.JPG", 2001 + i / 2000,
                          i / 20 % 100, i + 1);
            pictures_.push_back(name);
            index_[name] = pictures_.size() - 1;
            entryOf_.push_back(cacheEntryPath(folder_, name, {200'000, 1'000'000'000}, form_));
        }
    }

    DayFigures run() {
        for (int show = 0; show < day_.shows; ++show) {
            look();
            runShow();
        }
        return figures_;
    }

private:
    std::vector<CacheEntry> listed() const { return listCacheEntries(folder_); }

    void noteHeld() { figures_.mostHeld = std::max(figures_.mostHeld, cacheBytes(listed())); }

    // trimCache, with what it took and what it kept looked at against each other.
    int64_t trim(int64_t limitBytes, const std::set<std::string>& keep, int64_t keepFrom) {
        const std::vector<CacheEntry> before = listed();
        const int64_t holds = trimCache(folder_, limitBytes, keep, keepFrom);
        ++figures_.trims;
        std::unordered_set<std::string> after;
        for (const CacheEntry& entry : listed())
            after.insert(entry.path);
        // Shown entries go in the order they were used; those not shown yet are not in it.
        int64_t oldestKept = INT64_MAX;
        for (const CacheEntry& entry : before)
            if (after.count(entry.path) && entry.shown && !keep.count(entry.path) &&
                entry.lastUsedNs < keepFrom)
                oldestKept = std::min(oldestKept, entry.lastUsedNs);
        for (const CacheEntry& entry : before) {
            if (after.count(entry.path))
                continue;
            ++figures_.dropped;
            figures_.pinnedDropped += keep.count(entry.path) ? 1 : 0;
            figures_.madeThisLookDropped += entry.lastUsedNs >= keepFrom ? 1 : 0;
            figures_.droppedBeforeOlder += entry.shown && entry.lastUsedNs > oldestKept ? 1 : 0;
            figures_.droppedNeverShown += shownEntries_.count(entry.path) ? 0 : 1;
        }
        return holds;
    }

    // The batch the next show starts with: the show pinned it when it last asked for one.
    std::set<std::string> pinned() const {
        std::set<std::string> batch;
        for (std::size_t i = offset_; i < offset_ + static_cast<std::size_t>(day_.L); ++i)
            if (i < catalogue_.size())
                batch.insert(catalogue_[i]);
        return batch;
    }

    // The background import between two shows: it goes on until the cache is full of what
    // it made itself, as the program's does when the user is away long enough.
    void look() {
        std::unordered_set<std::string> cached;
        for (const CacheEntry& entry : listed())
            cached.insert(entry.path);
        std::vector<std::string> waiting;
        for (std::size_t i = 0; i < pictures_.size(); ++i)
            if (!cached.count(entryOf_[i]))
                waiting.push_back(pictures_[i]);
        const std::vector<std::string> toImport =
            day_.order == Order::Rotation ? rotateFromCursor(std::move(waiting), cursor_)
                                          : std::move(waiting);
        const int64_t lookStart = nowNs();
        int64_t holds = cacheBytes(listed());
        const int64_t limit = figures_.limit;
        for (const std::string& picture : toImport) {
            if (holds + entryBytes_ > limit) {
                const int64_t room = entryBytes_ + std::min<int64_t>(64 * entryBytes_, limit / 10);
                holds = trim(std::max<int64_t>(limit - room, 0), pinned(), lookStart);
                if (holds + entryBytes_ > limit)
                    break; // full of what this look made
            }
            const std::string& entry = entryOf_[index_.at(picture)];
            storeCacheEntry(entry, bytes_);
            everImported_.insert(entry);
            holds += entryBytes_;
            ++figures_.stored;
            cursor_ = picture;
        }
        noteHeld();
    }

    // The catalogue as the program keeps it: photos still there in their order, new ones
    // shuffled onto the end; batches of L from where the last show stopped.
    void runShow() {
        std::unordered_set<std::string> present;
        for (const CacheEntry& entry : listed())
            present.insert(entry.path);
        std::vector<std::string> order;
        std::unordered_set<std::string> kept;
        for (const std::string& entry : catalogue_)
            if (present.count(entry) && kept.insert(entry).second)
                order.push_back(entry);
        std::vector<std::string> joining;
        for (const std::string& entry : present)
            if (!kept.count(entry))
                joining.push_back(entry);
        std::sort(joining.begin(), joining.end());
        std::shuffle(joining.begin(), joining.end(), random_);
        order.insert(order.end(), joining.begin(), joining.end());
        catalogue_ = std::move(order);
        const std::size_t usable =
            catalogue_.size() / static_cast<std::size_t>(day_.L) * static_cast<std::size_t>(day_.L);
        if (usable == 0)
            return;
        for (int batch = 0; batch < day_.batchesPerShow; ++batch) {
            if (offset_ + static_cast<std::size_t>(day_.L) > usable)
                offset_ = 0;
            for (int i = 0; i < day_.L; ++i) {
                const std::string& entry = catalogue_[offset_ + static_cast<std::size_t>(i)];
                markCacheEntryUsed(entry);
                shownEntries_.insert(entry);
            }
            offset_ += static_cast<std::size_t>(day_.L);
        }
        figures_.shown = shownEntries_.size();
        figures_.imported = everImported_.size();
        figures_.unshownAtEnd = countUnshownCacheEntries(folder_);
        noteHeld();
    }

    const Day day_;
    const std::string folder_;
    const DerivedForm form_;
    const int64_t entryBytes_;
    const std::string bytes_;
    std::minstd_rand random_;
    std::vector<std::string> pictures_; // the library's paths, in path order
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<std::string> entryOf_;
    std::vector<std::string> catalogue_;
    std::size_t offset_ = 0;
    std::string cursor_; // the picture imported last
    std::unordered_set<std::string> shownEntries_;
    std::unordered_set<std::string> everImported_;
    DayFigures figures_;
};

int argument(int argc, char** argv, int at, int fallback) {
    return argc > at ? std::atoi(argv[at]) : fallback;
}

} // namespace

int main(int argc, char** argv) {
    Day day;
    day.pictures = argument(argc, argv, 1, day.pictures);
    day.shows = argument(argc, argv, 2, day.shows);
    day.batchesPerShow = argument(argc, argv, 3, day.batchesPerShow);
    day.cachePhotos = argument(argc, argv, 4, day.cachePhotos);

    std::printf("A day of %d shows of %d batches of %d photos (%d photos shown) from a library "
                "of %d pictures; the cache holds %d photos (CACHEMB=1024 at 512 × 512; here "
                "entries of 16 × 16, %lld bytes each)\n\n",
                day.shows, day.batchesPerShow, day.L, day.shows * day.batchesPerShow * day.L,
                day.pictures, day.cachePhotos,
                static_cast<long long>(cacheEntryBytes({16, 16, true})));
    std::printf(
        "| Import order | Most held | Stored | Dropped (trims) | Pinned or this look's "
        "dropped | Dropped out of turn | Dropped unseen | Pictures shown | Pictures "
        "imported | Waiting unseen at the end |\n|---|---|---|---|---|---|---|---|---|---|\n");
    bool withinLimit = true;
    for (Order order : {Order::Path, Order::Rotation}) {
        std::string pattern = std::filesystem::temp_directory_path() / "norvi-cache-day-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        day.order = order;
        const DayFigures figures = Simulation(day, pattern).run();
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
        withinLimit = withinLimit && figures.mostHeld <= figures.limit;
        std::printf("| %s | %.1f %% of the limit (%lld of %lld bytes) | %d | %d (%d) | %d | %d "
                    "| %d | %zu | %zu | %zu |\n",
                    order == Order::Path ? "path order from the start"
                                         : "on from the picture imported last (rotateFromCursor)",
                    100.0 * double(figures.mostHeld) / double(figures.limit),
                    static_cast<long long>(figures.mostHeld), static_cast<long long>(figures.limit),
                    figures.stored, figures.dropped, figures.trims,
                    figures.pinnedDropped + figures.madeThisLookDropped, figures.droppedBeforeOlder,
                    figures.droppedNeverShown, figures.shown, figures.imported,
                    figures.unshownAtEnd);
    }
    return withinLimit ? 0 : 2;
}
