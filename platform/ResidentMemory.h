// Giving memory that the program holds but no longer uses back to the system: the free
// memory of the allocator's heaps, and the pages of libraries that only some of the
// program's work runs (a software renderer's compiler, say), which stay loaded once
// loaded.
#pragma once

#include <cstddef>
#include <set>
#include <string>

namespace platform {

// Returns the free memory of the allocator's heaps to the system; what is in use stays.
void giveBackFreedMemory();

// The paths of the shared libraries loaded now (the dynamic linker's list).
std::set<std::string> loadedLibraries();

// Drops from the process's resident memory the pages that the read-only parts (code,
// constants) of the loaded libraries not named in `kept` hold as they are in the file: the
// next use of such a page reads it again from the system's file cache, which keeps it. A
// page the process changed is never dropped, nor any writable part. No library can be
// unloaded meanwhile. Returns the bytes dropped.
std::size_t dropLibraryPages(const std::set<std::string>& kept);

} // namespace platform
