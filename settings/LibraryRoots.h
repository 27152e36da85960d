// The folders a library is searched in: BMPFOLDER's and those MOREFOLDERS adds.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The parts of a setting that lists several (MOREFOLDERS, EXCLUDE) as typed: split at ";",
// blanks around each dropped, empty parts left out.
std::vector<std::string> listParts(const std::string& list);

// The library's folders: `libraryPath` (BMPFOLDER's folder) first, then each further folder
// expanded ("~/..." in `home`), each once (a trailing "/" makes no other folder). Nothing
// when a further folder is neither absolute nor "~/..." with a home known: a relative name
// would mean some folder of the program's own, not the user's.
std::optional<std::vector<std::string>> libraryRootsFor(const std::string& libraryPath,
                                                        const std::string& moreFolders,
                                                        const std::string& home);
