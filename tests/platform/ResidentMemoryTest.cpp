// The pages of libraries loaded after a moment are dropped from the resident memory, and
// come back unchanged; nothing the process wrote is lost, and kept libraries stay.
#include "platform/ResidentMemory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace {

std::uintptr_t pageSize() {
    return static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
}

// How many whole pages of [start, start + bytes) the process has resident.
std::size_t residentPages(const void* start, std::size_t bytes) {
    const std::uintptr_t page = pageSize();
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page;
    const auto last = (reinterpret_cast<std::uintptr_t>(start) + bytes) / page;
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(pagemap, 0);
    std::size_t resident = 0;
    for (std::uintptr_t p = first; p < last; ++p) {
        std::uint64_t entry = 0;
        if (::pread(pagemap, &entry, sizeof entry, static_cast<off_t>(p * sizeof entry)) ==
                sizeof entry &&
            (entry >> 63) != 0)
            ++resident;
    }
    ::close(pagemap);
    return resident;
}

std::size_t wholePages(const void* start, std::size_t bytes) {
    const std::uintptr_t page = pageSize();
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    return (begin + bytes) / page - (begin + page - 1) / page;
}

class Probe {
public:
    Probe() : handle_(::dlopen(NORVI_RESIDENT_MEMORY_PROBE, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_)
            return;
        table = reinterpret_cast<const std::uint32_t* (*)()>(::dlsym(handle_, "probeTable"))();
        bytes = reinterpret_cast<std::size_t (*)()>(::dlsym(handle_, "probeTableBytes"))();
        sum = reinterpret_cast<std::uint64_t (*)()>(::dlsym(handle_, "probeTableSum"));
        writable = static_cast<std::uint32_t*>(::dlsym(handle_, "probeWritable"));
    }
    ~Probe() {
        if (handle_)
            ::dlclose(handle_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    bool loaded() const { return handle_ && table && sum && writable && bytes > 0; }

    const std::uint32_t* table = nullptr;
    std::size_t bytes = 0;
    std::uint64_t (*sum)() = nullptr;
    std::uint32_t* writable = nullptr;

private:
    void* handle_;
};

TEST(ResidentMemory, LoadedLibrariesNameTheProgramsLibraries) {
    const std::set<std::string> libraries = platform::loadedLibraries();
    EXPECT_TRUE(std::any_of(libraries.begin(), libraries.end(), [](const std::string& name) {
        return name.find("libc.so") != std::string::npos;
    }));
    for (const std::string& name : libraries)
        EXPECT_EQ(name[0], '/') << name;
}

TEST(ResidentMemory, PagesOfALibraryLoadedLaterAreDroppedAndComeBackUnchanged) {
    const std::set<std::string> atStart = platform::loadedLibraries();
    Probe probe;
    ASSERT_TRUE(probe.loaded()) << ::dlerror();
    *probe.writable = 42;
    const std::uint64_t sum = probe.sum();
    const std::size_t pages = wholePages(probe.table, probe.bytes);
    ASSERT_GT(pages, 32u);
    ASSERT_EQ(residentPages(probe.table, probe.bytes), pages);

    const std::size_t dropped = platform::dropLibraryPages(atStart);

    EXPECT_GE(dropped, pages * pageSize());
    EXPECT_EQ(residentPages(probe.table, probe.bytes), 0u);
    EXPECT_EQ(*probe.writable, 42u); // the writable part stays as the process left it
    EXPECT_EQ(probe.sum(), sum);     // read again from the file, as it was
    EXPECT_EQ(residentPages(probe.table, probe.bytes), pages);
}

TEST(ResidentMemory, KeptLibrariesKeepTheirPages) {
    Probe probe;
    ASSERT_TRUE(probe.loaded()) << ::dlerror();
    probe.sum();
    const std::size_t pages = wholePages(probe.table, probe.bytes);
    platform::dropLibraryPages(platform::loadedLibraries());
    EXPECT_EQ(residentPages(probe.table, probe.bytes), pages);
}

TEST(ResidentMemory, APageTheProcessChangedIsNeverDropped) {
    const std::set<std::string> atStart = platform::loadedLibraries();
    Probe probe;
    ASSERT_TRUE(probe.loaded()) << ::dlerror();
    probe.sum();
    // A private copy of one page of the read-only table, as a debugger's poke makes.
    const std::uintptr_t page = pageSize();
    auto* changed = reinterpret_cast<std::uint32_t*>(
        (reinterpret_cast<std::uintptr_t>(probe.table) + probe.bytes / 2) / page * page);
    ASSERT_EQ(::mprotect(changed, page, PROT_READ | PROT_WRITE), 0);
    const std::uint32_t original = *changed;
    *changed = original ^ 0xffffffffu;
    ASSERT_EQ(::mprotect(changed, page, PROT_READ), 0);

    platform::dropLibraryPages(atStart);

    EXPECT_EQ(*changed, original ^ 0xffffffffu);
    EXPECT_EQ(residentPages(changed, page), 1u);
    EXPECT_EQ(residentPages(probe.table, probe.bytes), 1u); // the rest is dropped
}

} // namespace
