// Where a write to a path that may be a symbolic link belongs.
#pragma once

#include <optional>
#include <string>

namespace platform {

// `path` itself when no symbolic link is there (nothing at all, a file, anything else);
// for a link, the path of what it finally leads to, through any further links. Empty when
// the link leads nowhere: dangling, in a loop, or through a folder that cannot be searched.
std::optional<std::string> linkTarget(const std::string& path);

} // namespace platform
