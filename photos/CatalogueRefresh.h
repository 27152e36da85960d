// The catalogue brought up to date with the photo folder between shows: photos that were
// imported or dropped in join it, removed ones leave it, the rest keep their order.
#pragma once

#include "photos/Catalogue.h"

#include <set>
#include <string>

// Photos in `setAside` (failed this run) stay out. Ready when at least L photos remain.
CatalogueResult refreshCatalogue(PhotoCatalogue& catalogue, const AppSettings& settings,
                                 const std::set<std::string>& setAside);
