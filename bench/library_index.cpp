// The search of a large photo library: 100,000 pictures in 5,000 folders (hard links of a few
// small files, made at the start in a temporary folder and removed at the end). A full
// search, the quick first look, a rescan of the unchanged library from its index, one
// with a folder a watch named, and the index file's load and save. The file system's
// caches are warm throughout: these figures are the walk's own cost, not the disk's.
#include "photos/LibraryIndex.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kYears = 50;
constexpr int kAlbumsPerYear = 100;   // 5,000 albums, each with
constexpr int kPicturesPerAlbum = 20; // 100,000 pictures in all

struct Library {
    std::string root;
    std::string cache;
    std::string indexPath;
    LibraryIndex index;
};

bool libraryMade = false;

Library& library() {
    static Library made = [] {
        libraryMade = true;
        Library lib;
        std::string pattern = (fs::temp_directory_path() / "norvi-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        lib.root = pattern + "/Pictures";
        lib.cache = pattern + "/cache";
        fs::create_directories(lib.root);
        const time_t past = ::time(nullptr) - 3600;
        const struct timespec times[2] = {{0, UTIME_OMIT}, {past, 0}};
        char name[64];
        for (int year = 0; year < kYears; ++year) {
            std::snprintf(name, sizeof name, "/%04d", 1980 + year);
            const std::string yearFolder = lib.root + name;
            // One file for each year: a file system allows only so many links to one.
            const std::string original = pattern + name + ".jpg";
            std::ofstream(original, std::ios::binary) << std::string(4096, 'p');
            fs::create_directory(yearFolder);
            for (int album = 0; album < kAlbumsPerYear; ++album) {
                std::snprintf(name, sizeof name, "/%03d Album", album);
                const std::string albumFolder = yearFolder + name;
                fs::create_directory(albumFolder);
                for (int picture = 0; picture < kPicturesPerAlbum; ++picture) {
                    std::snprintf(name, sizeof name, "/IMG_%04d.JPG", picture);
                    if (::link(original.c_str(), (albumFolder + name).c_str()) != 0)
                        std::abort();
                }
                ::utimensat(AT_FDCWD, albumFolder.c_str(), times, 0);
            }
            ::utimensat(AT_FDCWD, yearFolder.c_str(), times, 0);
        }
        ::utimensat(AT_FDCWD, lib.root.c_str(), times, 0);
        lib.index = rescanLibrary({lib.root}, {}, "", nullptr).index;
        lib.indexPath = libraryIndexPath(lib.cache, {lib.root});
        if (!saveLibraryIndex(lib.indexPath, lib.index))
            std::abort();
        return lib;
    }();
    return made;
}

void BM_FullSearch(benchmark::State& state) {
    Library& lib = library();
    std::size_t pictures = 0;
    for (auto _ : state)
        pictures = scanLibrary({lib.root}).pictures.size();
    state.counters["pictures"] = static_cast<double>(pictures);
}
BENCHMARK(BM_FullSearch)->Unit(benchmark::kMillisecond);

void BM_FirstLookOf60Pictures(benchmark::State& state) {
    Library& lib = library();
    LibraryScanOptions options;
    options.stopAfterPictures = 60;
    std::size_t folders = 0;
    for (auto _ : state)
        folders = rescanLibrary({lib.root}, options, "", nullptr).scan.foldersSeen;
    state.counters["folders"] = static_cast<double>(folders);
}
BENCHMARK(BM_FirstLookOf60Pictures)->Unit(benchmark::kMicrosecond);

void BM_RescanUnchanged(benchmark::State& state) {
    Library& lib = library();
    std::size_t read = 0, pictures = 0;
    for (auto _ : state) {
        const LibraryRescan rescan = rescanLibrary({lib.root}, {}, "", &lib.index);
        read = rescan.foldersRead;
        pictures = rescan.scan.pictures.size();
    }
    state.counters["folders read"] = static_cast<double>(read);
    state.counters["pictures"] = static_cast<double>(pictures);
}
BENCHMARK(BM_RescanUnchanged)->Unit(benchmark::kMillisecond);

void BM_RescanOneFolderDirty(benchmark::State& state) {
    Library& lib = library();
    const std::set<std::string> dirty = {lib.root + "/2000/050 Album"};
    std::size_t read = 0;
    for (auto _ : state)
        read = rescanLibrary({lib.root}, {}, "", &lib.index, dirty).foldersRead;
    state.counters["folders read"] = static_cast<double>(read);
}
BENCHMARK(BM_RescanOneFolderDirty)->Unit(benchmark::kMillisecond);

void BM_LoadIndex(benchmark::State& state) {
    Library& lib = library();
    std::size_t heapBytes = 0;
    for (auto _ : state) {
        const std::size_t before = ::mallinfo2().uordblks;
        auto loaded = loadLibraryIndex(lib.indexPath, {lib.root});
        // What the index holds on the heap once loaded (the file's bytes are gone by now).
        heapBytes = ::mallinfo2().uordblks - before;
        if (!loaded) {
            state.SkipWithError("the index did not load");
            break;
        }
        benchmark::DoNotOptimize(loaded->folders.data());
    }
    state.counters["index MB in memory"] = static_cast<double>(heapBytes) / 1e6;
    state.counters["file MB"] = static_cast<double>(fs::file_size(lib.indexPath)) / 1e6;
}
BENCHMARK(BM_LoadIndex)->Unit(benchmark::kMillisecond);

void BM_SaveIndex(benchmark::State& state) {
    Library& lib = library();
    for (auto _ : state)
        if (!saveLibraryIndex(lib.indexPath, lib.index)) {
            state.SkipWithError("the index was not saved");
            break;
        }
}
BENCHMARK(BM_SaveIndex)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (libraryMade) {
        std::error_code ignored;
        fs::remove_all(fs::path(library().root).parent_path(), ignored);
    }
    return 0;
}
