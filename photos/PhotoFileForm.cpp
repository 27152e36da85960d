#include "photos/PhotoFileForm.h"

#include "platform/Files.h"

#include <cstdio>

bool invertFileBytes(const std::string& path, long offset, std::size_t count,
                     std::span<unsigned char> buffer) {
    if (buffer.size() < count || offset < 0)
        return false;
    if (!platform::fileExists(path))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (!file)
        return false;
    if (std::fseek(file, offset, SEEK_SET) != 0 ||
        std::fread(buffer.data(), 1, count, file) != count) {
        std::fclose(file);
        return false;
    }
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = static_cast<unsigned char>(~buffer[i]);
    bool written = std::fseek(file, offset, SEEK_SET) == 0 &&
                   std::fwrite(buffer.data(), 1, count, file) == count;
    // The bytes may still sit in the stream's buffer: only a clean close means they arrived.
    written = (std::fclose(file) == 0) && written;
    return written;
}

bool scrambleFiles(const std::string& folder, const std::vector<std::string>& list, long offset,
                   std::size_t count, std::size_t* inverted) {
    std::vector<unsigned char> buffer(count);
    std::size_t done = 0;
    bool ok = true;
    for (const std::string& name : list) {
        if (!invertFileBytes(platform::joinPath(folder, name), offset, count, buffer)) {
            ok = false;
            break;
        }
        ++done;
    }
    if (inverted)
        *inverted = done;
    return ok;
}
