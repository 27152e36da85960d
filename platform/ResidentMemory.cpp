#include "platform/ResidentMemory.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace platform {

namespace {

// What /proc/self/pagemap says of each page (see the kernel's pagemap documentation).
constexpr std::uint64_t pagePresent = std::uint64_t(1) << 63;
constexpr std::uint64_t pageSwapped = std::uint64_t(1) << 62;
// The page is the file's own page from the file cache, not a private copy.
constexpr std::uint64_t pageOfFile = std::uint64_t(1) << 61;

// Drops the file's own pages of address ranges, in runs that hold no private copy.
class PageDropper {
public:
    PageDropper(int pagemap, std::uintptr_t pageSize) : pagemap_(pagemap), pageSize_(pageSize) {}

    void drop(std::uintptr_t start, std::uintptr_t end) {
        // Only whole pages of the range: a page shared with a neighbouring part stays.
        start = (start + pageSize_ - 1) / pageSize_ * pageSize_;
        end = end / pageSize_ * pageSize_;
        std::uintptr_t page = start;
        while (page < end) {
            const std::size_t count =
                std::min<std::size_t>(entries_.size(), (end - page) / pageSize_);
            const auto at = static_cast<off_t>(page / pageSize_ * sizeof(std::uint64_t));
            const ssize_t got =
                ::pread(pagemap_, entries_.data(), count * sizeof(std::uint64_t), at);
            if (got <= 0)
                break;
            const std::size_t read = static_cast<std::size_t>(got) / sizeof(std::uint64_t);
            for (std::size_t i = 0; i < read; ++i, page += pageSize_) {
                const std::uint64_t entry = entries_[i];
                if ((entry & pagePresent) && (entry & pageOfFile) && !(entry & pageSwapped)) {
                    if (runPages_ == 0)
                        runStart_ = page;
                    ++runPages_;
                } else {
                    endRun(); // absent, or a private copy that must stay
                }
            }
            if (read < count)
                break;
        }
        endRun();
    }

    std::size_t dropped() const { return dropped_; }

private:
    void endRun() {
        if (runPages_ > 0 && ::madvise(reinterpret_cast<void*>(runStart_), runPages_ * pageSize_,
                                       MADV_DONTNEED) == 0)
            dropped_ += runPages_ * pageSize_;
        runPages_ = 0;
    }

    int pagemap_;
    std::uintptr_t pageSize_;
    std::array<std::uint64_t, 4096> entries_{};
    std::uintptr_t runStart_ = 0;
    std::size_t runPages_ = 0;
    std::size_t dropped_ = 0;
};

// A library whose code the dynamic linker writes into when it loads it; its code pages
// could be half relocated while another thread loads it.
bool relocatesItsCode(const dl_phdr_info& info) {
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info.dlpi_phdr[i];
        if (header.p_type != PT_DYNAMIC)
            continue;
        for (auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + header.p_vaddr);
             entry->d_tag != DT_NULL; ++entry)
            if (entry->d_tag == DT_TEXTREL ||
                (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL)))
                return true;
    }
    return false;
}

struct DropWork {
    const std::set<std::string>* kept;
    PageDropper* dropper;
};

// Runs under the dynamic linker's lock: no library is loaded or unloaded meanwhile.
int dropPagesOf(dl_phdr_info* info, std::size_t, void* data) {
    const auto& work = *static_cast<DropWork*>(data);
    // The program itself has no name here; it is always kept, like the libraries in `kept`.
    if (!info->dlpi_name || info->dlpi_name[0] != '/' || work.kept->contains(info->dlpi_name) ||
        relocatesItsCode(*info))
        return 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_W))
            continue;
        const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
        // The file's part only: beyond p_filesz a segment is zeroed memory, not the file's.
        work.dropper->drop(start, start + header.p_filesz);
    }
    return 0;
}

int noteName(dl_phdr_info* info, std::size_t, void* data) {
    if (info->dlpi_name && info->dlpi_name[0] == '/')
        static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
    return 0;
}

} // namespace

void giveBackFreedMemory() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

std::set<std::string> loadedLibraries() {
    std::set<std::string> names;
    ::dl_iterate_phdr(noteName, &names);
    return names;
}

std::size_t dropLibraryPages(const std::set<std::string>& kept) {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0)
        return 0;
    std::size_t dropped = 0;
    if (pageSize > 0) {
        // On the heap: the window of page entries is 32 KB.
        auto dropper =
            std::make_unique<PageDropper>(pagemap, static_cast<std::uintptr_t>(pageSize));
        DropWork work{&kept, dropper.get()};
        ::dl_iterate_phdr(dropPagesOf, &work);
        dropped = dropper->dropped();
    }
    ::close(pagemap);
    return dropped;
}

} // namespace platform
