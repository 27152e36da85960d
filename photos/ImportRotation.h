// The order a library larger than the cache is imported in: on from the picture imported
// last, round to the first again. Starting each look at the first picture without an entry
// would import the same first pictures over and over once the shown ones are dropped, and
// never reach the rest of the library.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// `paths` sorted bytewise (the order a library scan lists its pictures in), starting after
// `cursor` (the path imported last) and wrapping round to the first. The cursor is placed
// bytewise, so one whose picture is gone still finds its place between its neighbours; an
// empty cursor starts at the first path.
std::vector<std::string> rotateFromCursor(std::vector<std::string> paths,
                                          const std::string& cursor);

// The same for paths offered one by one in bytewise order, keeping only the first `most`
// of the rotated order: a library of many pictures needs no list of them all.
class RotationPicker {
public:
    RotationPicker(std::string cursor, std::size_t most);
    void offer(const std::string& path);
    // The picked paths, on from the cursor; the picker is empty afterwards.
    std::vector<std::string> take();

private:
    std::string cursor_;
    std::size_t most_;
    std::vector<std::string> after_;  // paths after the cursor: first
    std::vector<std::string> before_; // paths up to it: after the wrap
};
