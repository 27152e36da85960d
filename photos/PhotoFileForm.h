// The photo file form: a ".dat" photo is a BMP file, either plain or with the four bytes of
// its image width complemented ("scrambled"). Complementing them again restores the plain
// file; nothing in the file tells the two forms apart.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// Where the BMP information header keeps the image width (32-bit little-endian).
inline constexpr long kWidthFieldOffset = 18;
inline constexpr std::size_t kWidthFieldSize = 4;

// Complements `count` bytes of the file at `path` from byte `offset` on, in place, using
// `buffer` as scratch space. False when the file is missing or cannot be opened for
// writing, when it is too short, when the buffer is smaller than `count` or when not every
// byte was written back. Only a regular file is changed: a symbolic link, a pipe or a
// device under that name is refused without being followed or waited on.
bool invertFileBytes(const std::string& path, long offset, std::size_t count,
                     std::span<unsigned char> buffer);

// invertFileBytes on folder/name for every name of `list`, in list order; stops at the
// first failure. `inverted`, when given, receives how many leading names succeeded.
bool scrambleFiles(const std::string& folder, const std::vector<std::string>& list, long offset,
                   std::size_t count, std::size_t* inverted = nullptr);
