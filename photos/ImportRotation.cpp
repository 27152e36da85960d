#include "photos/ImportRotation.h"

#include <algorithm>
#include <utility>

std::vector<std::string> rotateFromCursor(std::vector<std::string> paths,
                                          const std::string& cursor) {
    // std::string compares through char_traits<char>, which orders bytes as unsigned: the
    // same order as memcmp and the library scan.
    std::sort(paths.begin(), paths.end());
    const auto next = std::upper_bound(paths.begin(), paths.end(), cursor);
    std::rotate(paths.begin(), next, paths.end());
    return paths;
}

RotationPicker::RotationPicker(std::string cursor, std::size_t most)
    : cursor_(std::move(cursor)), most_(most) {}

void RotationPicker::offer(const std::string& path) {
    std::vector<std::string>& side = path > cursor_ ? after_ : before_;
    if (side.size() < most_)
        side.push_back(path);
}

std::vector<std::string> RotationPicker::take() {
    std::vector<std::string> picked = std::move(after_);
    for (std::string& path : before_) {
        if (picked.size() >= most_)
            break;
        picked.push_back(std::move(path));
    }
    after_.clear();
    before_.clear();
    return picked;
}
