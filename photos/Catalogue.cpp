#include "photos/Catalogue.h"

#include "photos/CTexture.h"
#include "photos/ShowPhotoList.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <random>

void shuffleFiles(std::vector<std::string>& list) {
    std::vector<TUPLE> tuples(list.size());
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
    std::uniform_int_distribution<int32_t> keys(0, 32767);
    for (std::size_t i = 0; i < list.size(); ++i)
        tuples[i] = TUPLE{keys(generator), std::move(list[i])};
    std::sort(tuples.begin(), tuples.end(),
              [](const TUPLE& a, const TUPLE& b) { return a.key < b.key; });
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = std::move(tuples[i].name);
}

bool listCataloguePhotos(const PhotoCatalogue& catalogue, const AppSettings& settings,
                         std::vector<std::string>& list) {
    if (settings.photoLibrary) {
        list.insert(list.end(), catalogue.libraryPhotos.begin(), catalogue.libraryPhotos.end());
        return !catalogue.libraryPhotos.empty();
    }
    const DerivedForm form{settings.BMPWIDTH, settings.BMPHEIGHT, settings.ANG == 1};
    return listShowPhotos(settings.photoFolderPath, catalogue.cacheFolder, form, list);
}

CatalogueResult setUpCatalogue(PhotoCatalogue& catalogue, const AppSettings& settings) {
    const int32_t L = settings.L;
    catalogue.batchOffset = 0;
    // A hand-edited L the show cannot work with ends the start like a missing folder; the
    // texture pool has one texture name per photo of a batch, maxTextures in all.
    if (L < 1 || L > maxTextures)
        return CatalogueResult::NoPhotos;
    if (!listCataloguePhotos(catalogue, settings, catalogue.photoFiles))
        return CatalogueResult::NoPhotos;
    if (settings.RANDOMDISP == 1)
        shuffleFiles(catalogue.photoFiles);

    return recountBatches(catalogue, L) ? CatalogueResult::Ready : CatalogueResult::TooFewPhotos;
}

bool recountBatches(PhotoCatalogue& catalogue, int32_t L) {
    const std::size_t batches =
        L > 0 ? std::min(catalogue.photoFiles.size() / static_cast<std::size_t>(L),
                         static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / L))
              : 0;
    catalogue.usablePhotoCount = L * static_cast<int32_t>(batches);
    // The window stays a whole batch at a multiple of L, where advanceBatch expects it.
    if (catalogue.batchOffset + L > catalogue.usablePhotoCount)
        catalogue.batchOffset = 0;
    return batches > 0;
}

bool setPhotoAside(PhotoCatalogue& catalogue, std::size_t entry, int32_t L) {
    std::vector<std::string>& files = catalogue.photoFiles;
    if (entry < files.size()) {
        catalogue.setAside.insert(files[entry]);
        files.erase(files.begin() + static_cast<std::ptrdiff_t>(entry));
    }
    return recountBatches(catalogue, L);
}

void advanceBatch(PhotoCatalogue& catalogue, int32_t L) {
    catalogue.batchOffset = catalogue.usablePhotoCount > 0
                                ? (catalogue.batchOffset + L) % catalogue.usablePhotoCount
                                : 0;
}
