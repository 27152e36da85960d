#include "photos/CatalogueRefresh.h"

#include "photos/CTexture.h"

#include <unordered_set>

CatalogueResult refreshCatalogue(PhotoCatalogue& catalogue, const AppSettings& settings,
                                 const std::set<std::string>& setAside) {
    const int32_t L = settings.L;
    if (L < 1 || L > maxTextures)
        return CatalogueResult::NoPhotos;
    std::vector<std::string> listed;
    listCataloguePhotos(catalogue, settings, listed);
    const std::unordered_set<std::string> present(listed.begin(), listed.end());

    std::vector<std::string> order;
    order.reserve(listed.size());
    std::unordered_set<std::string> kept;
    for (std::string& name : catalogue.photoFiles)
        if (present.count(name) && !setAside.count(name) && kept.insert(name).second)
            order.push_back(std::move(name));
    std::vector<std::string> joining;
    for (const std::string& name : listed)
        if (!kept.count(name) && !setAside.count(name))
            joining.push_back(name);
    if (settings.RANDOMDISP == 1)
        shuffleFiles(joining);
    order.insert(order.end(), std::make_move_iterator(joining.begin()),
                 std::make_move_iterator(joining.end()));
    catalogue.photoFiles = std::move(order);

    const bool wholeBatch = recountBatches(catalogue, L);
    if (listed.empty() && catalogue.photoFiles.empty())
        return CatalogueResult::NoPhotos;
    return wholeBatch ? CatalogueResult::Ready : CatalogueResult::TooFewPhotos;
}
