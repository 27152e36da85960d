// The photo catalogue: the photos of the photo folder, optionally shuffled, and the
// batch window of L consecutive entries that the show works through.
#pragma once

#include "settings/AppSettings.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct PhotoCatalogue {
    // In show order: bare names of ".dat" photos in the photo folder, and absolute paths
    // of imported photos in the cache.
    std::vector<std::string> photoFiles;
    int32_t usablePhotoCount = 0; // L x (photos found div L)
    int32_t batchOffset = 0;      // index of the current batch's first photo
    // Photos that failed to load, taken out of photoFiles for the rest of the run; a new
    // listing of the folder leaves them out too, so each is reported only once.
    std::set<std::string> setAside;
    // Where imported pictures' photos are (DerivedCache.h); empty: only ".dat" photos.
    std::string cacheFolder;
    // A library's photos ready in the cache, in path order, as its last search in the
    // background found them (planLibraryImports): a library is never searched here.
    std::vector<std::string> libraryPhotos;
};

// The catalogue's photos: of a library those its search last found ready, of the program's
// folder what the folder lists now, in its order (ShowPhotoList.h).
bool listCataloguePhotos(const PhotoCatalogue& catalogue, const AppSettings& settings,
                         std::vector<std::string>& list);

// One element of the shuffle.
struct TUPLE {
    int32_t key = 0; // random sort key, 0 to 32767
    std::string name;
};

// Puts `list` into a random order that changes from one start of the program to the next.
void shuffleFiles(std::vector<std::string>& list);

enum class CatalogueResult {
    Ready,
    NoPhotos,     // the folder is missing or holds no photo, or L is unusable
    TooFewPhotos, // fewer than L photos
};

// Lists the photo folder into the catalogue and shuffles it when RANDOMDISP is 1.
CatalogueResult setUpCatalogue(PhotoCatalogue& catalogue, const AppSettings& settings);

// Counts the photos of whole batches again (L x (entries div L)); the batch window keeps
// its offset, or goes back to the first batch when it no longer lies within them. False
// when not one whole batch is left.
bool recountBatches(PhotoCatalogue& catalogue, int32_t L);

// Takes catalogue entry `entry` out of the show order for the rest of the run, records its
// name in setAside and counts the batches again. False when fewer than L photos remain.
bool setPhotoAside(PhotoCatalogue& catalogue, std::size_t entry, int32_t L);

// Moves the batch window on by L, back to the start after the last full batch.
void advanceBatch(PhotoCatalogue& catalogue, int32_t L);
