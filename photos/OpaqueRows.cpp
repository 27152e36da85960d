#include "photos/OpaqueRows.h"

#include <cstddef>

std::vector<OpaqueRow> opaqueRows(std::span<const uint8_t> texels, int32_t width, int32_t height) {
    std::vector<OpaqueRow> rows;
    if (width < 1 || height < 1 ||
        texels.size() / 4 / static_cast<std::size_t>(width) < static_cast<std::size_t>(height))
        return rows;
    rows.resize(static_cast<std::size_t>(height));
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* alpha = texels.data() + static_cast<std::size_t>(r) * width * 4 + 3;
        int32_t first = 0;
        while (first < width && alpha[static_cast<std::size_t>(first) * 4] != 255)
            ++first;
        int32_t last = width - 1;
        while (last > first && alpha[static_cast<std::size_t>(last) * 4] != 255)
            --last;
        OpaqueRow row = first < width ? OpaqueRow{first, last} : OpaqueRow{};
        for (int32_t c = first; c <= last; ++c)
            if (alpha[static_cast<std::size_t>(c) * 4] != 255) {
                row = {};
                break;
            }
        rows[static_cast<std::size_t>(r)] = row;
    }
    return rows;
}
