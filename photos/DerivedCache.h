// The photos Norvi derives from the user's pictures (its own BMP form, which the texture
// builder reads) live in the user's cache, $XDG_CACHE_HOME/norvi/photos, never beside the
// pictures: a read-only folder, mount or medium shows like any other. Each entry's name is
// a hash of what it was made from (the original's path, size and modification time, and
// the texture form), so a changed original or a changed form simply finds no entry.
//
// An entry is either shown (a show built a batch from it) or not shown yet (imported and
// waiting for its first show). The modification time of a shown entry is the time it was
// last used. An entry not shown yet has the time it was stored, and it carries the sticky
// bit, which has no other use on a regular file on Linux. The first show that uses the
// entry clears the bit and sets the time to then. When the cache grows past its limit, it
// drops the shown entries used longest ago. It drops an entry not shown yet only when
// asked to: a picture imported into a full cache must not go before the photos shown
// since. (A time far in the future would not work as the mark: many file systems cut
// times at 2038, and the order of storing would be lost.) Entries of earlier versions have
// no mark and a plain time, so they count as shown.
#pragma once

#include "photos/DerivedPhotos.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

struct DerivedForm {
    int32_t width = 0;
    int32_t height = 0;
    bool scrambled = true;
};
inline DerivedForm derivedFormOf(const ImportTarget& target) {
    return {target.width, target.height, target.scrambled};
}

// Makes the cache's photo folder (for the user alone, like the cache folder it is in) and
// returns its path; empty when there is no private cache folder to put it in.
std::string derivedCacheFolder();

// "<64 hex digits>.dat": SHA-256 of the original's path bytes, size, modification time in
// ns and the form.
std::string cacheEntryName(const std::string& originalPath, const FileStamp& stamp,
                           const DerivedForm& form);
std::string cacheEntryPath(const std::string& cacheFolder, const std::string& originalPath,
                           const FileStamp& stamp, const DerivedForm& form);
bool isCacheEntryName(const std::string& name);
// The exact length of an entry of the form.
int64_t cacheEntryBytes(const DerivedForm& form);

// The entry is whole and of the form: Norvi's mark, the form's size fields, and exactly the
// file length a photo of that size has. A damaged or cut entry is never shown.
bool isGoodCacheEntry(const std::string& entryPath, const DerivedForm& form);

// Puts the photo's bytes at `entryPath` for the user alone (read and write for the user
// only), not shown yet and dated now: there whole or not at all. A damaged entry in its
// place is replaced.
bool storeCacheEntry(const std::string& entryPath, const std::string& bytes);

// A show built a batch from the entry: it counts as shown, used now.
void markCacheEntryUsed(const std::string& entryPath);
// The entry has been shown (or was written by an earlier version); false for one not
// shown yet and for a missing one.
bool isShownCacheEntry(const std::string& entryPath);

struct CacheEntry {
    std::string path;
    int64_t bytes = 0;
    // Shown: when it was last used. Not shown yet: when it was stored.
    int64_t lastUsedNs = 0;
    bool shown = true;
};
// The cache's entries, in no particular order.
std::vector<CacheEntry> listCacheEntries(const std::string& cacheFolder);
int64_t cacheBytes(const std::vector<CacheEntry>& entries);
// How many entries wait for their first show.
std::size_t countUnshown(const std::vector<CacheEntry>& entries);
std::size_t countUnshownCacheEntries(const std::string& cacheFolder);

// Whether a trim may drop entries not shown yet.
enum class UnshownEntries {
    Kept,              // never: the cache stays over its limit rather (an importer's trim)
    DroppedWhenNeeded, // after all shown entries that may go; oldest stored first
};

// Drops entries until the cache holds at most `limitBytes`. It drops the shown entries
// first, the one used longest ago first. Then, only with UnshownEntries::DroppedWhenNeeded,
// it drops entries not shown yet, the one stored longest ago first. It never drops an entry
// in `keep` (paths: the batch a show builds), nor one used or stored at or after
// `keepUsedFrom` (what this look at the pictures made or used). Returns the bytes the
// cache holds afterwards.
int64_t trimCache(const std::string& cacheFolder, int64_t limitBytes,
                  const std::set<std::string>& keep, int64_t keepUsedFrom = INT64_MAX,
                  UnshownEntries unshown = UnshownEntries::Kept);

// Drops every entry whose name is not in `wanted`: their originals are gone or changed, or
// the texture form is another now.
std::size_t dropCacheEntriesExcept(const std::string& cacheFolder,
                                   const std::unordered_set<std::string>& wanted);
