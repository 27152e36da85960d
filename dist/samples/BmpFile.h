// Turning a painted canvas into the bytes of a photo file and putting them on disk.
#pragma once

#include "Canvas.h"

#include <filesystem>
#include <string>

namespace samples {

// Averages `factor` x `factor` blocks of the painted canvas into a 24-bit bottom-up BMP.
std::string encodeBmp(Canvas& c, int factor);
// Writes under a temporary name first, so an interrupted run leaves no broken photo.
bool writeFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace samples
