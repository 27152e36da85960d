#include "render/RendererMemory.h"

#include "platform/ResidentMemory.h"
#include "render/CGL.h"

#include <set>
#include <string>

namespace {

// The libraries the program starts with, linked in; whatever it loads later stays loaded
// to the end and is not needed in the tray between shows.
const std::set<std::string> librariesAtStart = platform::loadedLibraries();

} // namespace

std::size_t giveBackShowMemory(const CGL& gl) {
    std::size_t dropped = 0;
    if (!gl.ready)
        dropped = platform::dropLibraryPages(librariesAtStart);
    platform::giveBackFreedMemory();
    return dropped;
}
