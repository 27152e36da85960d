// Counts the frames a program puts on screen, seen from outside the program: a module
// for LD_PRELOAD that wraps the buffer swap of GLX (Qt's xcb platform) and of EGL
// (xscreensaver 6's hacks) and keeps a running count in a memory-mapped
// file, so that a harness can read it at any moment while the program runs.
//
//   SWAP_COUNTER_FILE=/tmp/frames LD_PRELOAD=.../libswap_counter.so program
//
// The file holds one native-endian 64-bit count. Children that inherit the preload add
// to the same count; a child that never swaps adds nothing.
//
// With SWAP_INTERVALS_FILE set as well, each swap's CLOCK_MONOTONIC time in nanoseconds
// goes into a ring in that file, for the distribution of frame intervals: a 64-bit count
// of swaps, the ring's 64-bit capacity, then that many 64-bit times; swap i is in slot
// i mod capacity. A swap costs a clock read (no system call), an atomic add and a store.
#include <EGL/egl.h>
#include <GL/glx.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using SwapBuffers = void (*)(Display*, GLXDrawable);
using GetProcAddress = __GLXextFuncPtr (*)(const GLubyte*);
using EglSwapBuffers = EGLBoolean (*)(EGLDisplay, EGLSurface);
using EglGetProcAddress = __eglMustCastToProperFunctionPointerType (*)(const char*);

// The wrapped function of the next library; a library the program loaded itself (Qt's
// EGL integration plugin) is found through its name.
template <typename Function> Function next(const char* name, const char* library) {
    void* symbol = ::dlsym(RTLD_NEXT, name);
    if (!symbol)
        if (void* handle = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD))
            symbol = ::dlsym(handle, name);
    Function function = nullptr;
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

// Never truncated once it has its size: a child must not reset its parent's count.
std::uint64_t* mapCounter() {
    const char* path = std::getenv("SWAP_COUNTER_FILE");
    if (!path || !*path)
        return nullptr;
    int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    void* mapped = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && (info.st_size >= static_cast<off_t>(sizeof(std::uint64_t)) ||
                                    ::ftruncate(fd, sizeof(std::uint64_t)) == 0))
        mapped = ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return mapped == MAP_FAILED ? nullptr : static_cast<std::uint64_t*>(mapped);
}

std::uint64_t* const counter = mapCounter();

// About 36 minutes at 60 frames per second, in 1 MiB.
constexpr std::uint64_t ringCapacity = std::uint64_t{1} << 17;

// The ring's words: the count of swaps, the capacity, then the times.
constexpr std::size_t recordedWord = 0, capacityWord = 1, firstTimeWord = 2;

// Mapped and sized once, before the first swap: recording a swap then touches only memory.
std::uint64_t* mapSwapTimes() {
    const char* path = std::getenv("SWAP_INTERVALS_FILE");
    if (!path || !*path)
        return nullptr;
    int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    const auto size = static_cast<off_t>((firstTimeWord + ringCapacity) * sizeof(std::uint64_t));
    struct stat info {};
    void* mapped = MAP_FAILED;
    // A child that inherits the preload joins its parent's ring as it is.
    const bool known = ::fstat(fd, &info) == 0;
    const bool fresh = known && info.st_size < size;
    if (known && (!fresh || ::ftruncate(fd, size) == 0))
        mapped = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED,
                        fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto* ring = static_cast<std::uint64_t*>(mapped);
    if (fresh)
        __atomic_store_n(&ring[capacityWord], ringCapacity, __ATOMIC_RELEASE);
    return ring[capacityWord] == ringCapacity ? ring : nullptr;
}

std::uint64_t* const swapTimes = mapSwapTimes();
constexpr const char* glx = "libGLX.so.0";
constexpr const char* egl = "libEGL.so.1";

void recordSwapTime() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto nanoseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
                             static_cast<std::uint64_t>(now.tv_nsec);
    // The slot is claimed first and written after, so a reader may find the newest slot
    // not yet written: it drops a time that is out of order.
    const std::uint64_t slot = __atomic_fetch_add(&swapTimes[recordedWord], 1, __ATOMIC_ACQ_REL);
    __atomic_store_n(&swapTimes[firstTimeWord + slot % ringCapacity], nanoseconds,
                     __ATOMIC_RELEASE);
}

void count() {
    if (counter)
        __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
    if (swapTimes)
        recordSwapTime();
}

void countedSwapBuffers(Display* display, GLXDrawable drawable) {
    static const SwapBuffers real = next<SwapBuffers>("glXSwapBuffers", glx);
    if (real)
        real(display, drawable);
    count();
}

EGLBoolean countedEglSwapBuffers(EGLDisplay display, EGLSurface surface) {
    static const EglSwapBuffers real = next<EglSwapBuffers>("eglSwapBuffers", egl);
    EGLBoolean swapped = real ? real(display, surface) : EGL_FALSE;
    if (swapped)
        count();
    return swapped;
}

// A program that looks the swap up at run time gets the counted one too.
__GLXextFuncPtr lookUp(GetProcAddress real, const GLubyte* name) {
    if (name && std::strcmp(reinterpret_cast<const char*>(name), "glXSwapBuffers") == 0)
        return reinterpret_cast<__GLXextFuncPtr>(&countedSwapBuffers);
    return real ? real(name) : nullptr;
}

__eglMustCastToProperFunctionPointerType eglLookUp(EglGetProcAddress real, const char* name) {
    if (name && std::strcmp(name, "eglSwapBuffers") == 0)
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&countedEglSwapBuffers);
    return real ? real(name) : nullptr;
}

} // namespace

extern "C" {

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    countedSwapBuffers(display, drawable);
}

__GLXextFuncPtr glXGetProcAddress(const GLubyte* name) {
    static const GetProcAddress real = next<GetProcAddress>("glXGetProcAddress", glx);
    return lookUp(real, name);
}

__GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
    static const GetProcAddress real = next<GetProcAddress>("glXGetProcAddressARB", glx);
    return lookUp(real, name);
}

EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
    return countedEglSwapBuffers(display, surface);
}

__eglMustCastToProperFunctionPointerType eglGetProcAddress(const char* name) {
    static const EglGetProcAddress real = next<EglGetProcAddress>("eglGetProcAddress", egl);
    return eglLookUp(real, name);
}
}
