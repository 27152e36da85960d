// Counts the frames a program puts on screen, seen from outside the program: a module
// for LD_PRELOAD that wraps the buffer swap of GLX (Qt's xcb platform) and of EGL
// (xscreensaver 6's hacks) and keeps a running count in a memory-mapped
// file, so that a harness can read it at any moment while the program runs.
//
//   SWAP_COUNTER_FILE=/tmp/frames LD_PRELOAD=.../libswap_counter.so program
//
// The file holds one native-endian 64-bit count. Children that inherit the preload add
// to the same count; a child that never swaps adds nothing.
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
constexpr const char* glx = "libGLX.so.0";
constexpr const char* egl = "libEGL.so.1";

void count() {
    if (counter)
        __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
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
