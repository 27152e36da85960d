// The order a library larger than the cache is imported in: on from the picture imported
// last, round to the first again. Starting each look at the first picture without an entry
// would import the same first pictures over and over once the shown ones are dropped, and
// never reach the rest of the library.
#pragma once

#include <string>
#include <vector>

// `paths` sorted bytewise (the order a library scan lists its pictures in), starting after
// `cursor` (the path imported last) and wrapping round to the first. The cursor is placed
// bytewise, so one whose picture is gone still finds its place between its neighbours; an
// empty cursor starts at the first path.
std::vector<std::string> rotateFromCursor(std::vector<std::string> paths,
                                          const std::string& cursor);
