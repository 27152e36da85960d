// Counts the OpenGL textures a program holds, seen from outside the program: a module for
// LD_PRELOAD that wraps glGenTextures and glDeleteTextures and keeps three counts in a
// memory-mapped file (live names, names made, names deleted), so that a soak harness can
// read them while the program runs.
//
//   TEXTURE_COUNTER_FILE=/tmp/textures LD_PRELOAD=.../libtexture_counter.so program
#include <GL/gl.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

struct Counts {
    std::uint64_t live;
    std::uint64_t made;
    std::uint64_t deleted;
};

using GenTextures = void (*)(GLsizei, GLuint*);
using DeleteTextures = void (*)(GLsizei, const GLuint*);

template <typename Function> Function next(const char* name) {
    void* symbol = ::dlsym(RTLD_NEXT, name);
    Function function = nullptr;
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

Counts* mapCounts() {
    const char* path = std::getenv("TEXTURE_COUNTER_FILE");
    if (!path || !*path)
        return nullptr;
    int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    void* mapped = MAP_FAILED;
    if (::ftruncate(fd, sizeof(Counts)) == 0)
        mapped = ::mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return mapped == MAP_FAILED ? nullptr : static_cast<Counts*>(mapped);
}

Counts* const counts = mapCounts();
std::mutex guard;
// Deleting a name twice or a name never made changes nothing in OpenGL; only names that
// were made and not yet deleted count as live.
std::unordered_set<GLuint>& liveNames() {
    static std::unordered_set<GLuint> names;
    return names;
}

} // namespace

extern "C" void glGenTextures(GLsizei n, GLuint* textures) {
    static const GenTextures real = next<GenTextures>("glGenTextures");
    real(n, textures);
    if (!counts || n <= 0)
        return;
    std::lock_guard lock(guard);
    for (GLsizei i = 0; i < n; ++i)
        if (textures[i] != 0 && liveNames().insert(textures[i]).second)
            ++counts->made;
    counts->live = liveNames().size();
}

extern "C" void glDeleteTextures(GLsizei n, const GLuint* textures) {
    static const DeleteTextures real = next<DeleteTextures>("glDeleteTextures");
    if (counts && n > 0) {
        std::lock_guard lock(guard);
        for (GLsizei i = 0; i < n; ++i)
            if (liveNames().erase(textures[i]) != 0)
                ++counts->deleted;
        counts->live = liveNames().size();
    }
    real(n, textures);
}
