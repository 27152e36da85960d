// Small file-system helpers shared by every subsystem. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Writes all of `data` to the open file, going on after interrupted writes.
bool writeAll(int fd, const char* data, size_t size);

bool fileExists(const std::string& path); // anything at path, a folder included
bool isRegularFile(const std::string& path);
bool isDirectory(const std::string& path);
// Both paths exist and name the same file or folder (through links, "..", other spellings).
bool sameFile(const std::string& a, const std::string& b);

// Why a bounded read gave no bytes.
enum class ReadFailure {
    None,
    CannotOpen, // missing, no permission, a link where none may be followed
    NotRegular, // a folder, a pipe, a device, a socket
    TooLarge,   // holds more than the bound, whatever size it reports
    ReadError,
};
struct BoundedRead {
    std::string bytes;
    ReadFailure failure = ReadFailure::CannotOpen;
    explicit operator bool() const { return failure == ReadFailure::None; }
};
enum class FinalLink { Follow, Refuse };
// Reads a file that someone else may have put there. The open never blocks (a pipe or a
// device in the file's place does not hold the caller up), only a regular file is read,
// checked on the opened descriptor, and at most `maxBytes`: a file that yields more (such
// as a kernel file that reports size 0) is TooLarge. With FinalLink::Refuse a symbolic
// link in the last component is CannotOpen.
BoundedRead readRegularFile(const std::string& path, std::size_t maxBytes,
                            FinalLink links = FinalLink::Follow);
// readRegularFile's bytes, or nothing.
std::optional<std::string> readFile(const std::string& path, std::size_t maxBytes);
// Writes a new file beside `path` and renames it over `path`, so that a crash leaves
// either the old or the new contents, never a mix. Keeps the old file's permissions; false
// for a file the user may not write. Also removes the temporary files that earlier writers
// of `path` left behind when they were killed before they finished.
bool writeFileAtomically(const std::string& path, const std::string& bytes);
// The same for a file of the user's alone: it is 0600 from its first byte on, whatever
// was at `path` before (a link there is replaced, not followed).
bool writePrivateFileAtomically(const std::string& path, const std::string& bytes);
// Creates `path` holding `bytes` with permissions `mode`: there complete, or not there at
// all, whenever the process dies; the bytes reach the disk before the name appears. Never
// replaces: false when something is at `path` already.
bool createFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);
bool removeFile(const std::string& path);
// Renames without replacing: false when `to` exists already.
bool renameNoReplace(const std::string& from, const std::string& to);
// Names in `folder` (not "." and ".."), in the order the directory yields them.
// Empty when the folder cannot be read.
std::optional<std::vector<std::string>> listDirectory(const std::string& folder);
// Joins with one "/" between the parts.
std::string joinPath(const std::string& folder, const std::string& name);
std::string fileNamePart(const std::string& path);
std::string folderPart(const std::string& path); // without the trailing "/"

} // namespace platform
