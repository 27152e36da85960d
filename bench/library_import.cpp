// A photo library of years × events × files pictures (100,000 by default), made as hard
// links of a few small JPEGs in a temporary folder: its search and its plan, then the
// import of its first and of its last pictures the way the program's background import
// takes them (importIntoFolder, with the cache trimmed to its limit before an import that
// would not fit). The first ones go into an empty cache, the last ones into a cache that is
// full, as it is once the program has gone through a library larger than the cache.
//
//     bench_library_import [years events files [CACHEMB [side [count]]]]
#include "tests/photos/ImportFixtures.h"

#include "photos/DerivedCache.h"
#include "photos/ImportJob.h"
#include "photos/LibraryPlan.h"
#include "photos/LibraryScan.h"
#include "platform/Files.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int64_t nowNs() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Shading, edges and grain, different for each seed, so the files decode as photos do.
QImage photoLike(int width, int height, unsigned seed) {
    QImage image(width, height, QImage::Format_RGB32);
    std::minstd_rand noise(seed);
    const double turn = 0.004 * (seed % 7 + 1);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double wave = std::sin(x * turn) * std::cos(y * 0.021);
            const int grain = static_cast<int>(noise() % 17) - 8;
            const int edge = ((x / 97 + y / 61 + static_cast<int>(seed)) % 3) * 30;
            line[x] = qRgb(std::clamp(int(120 + 90 * wave) + grain + edge, 0, 255),
                           std::clamp(110 + (x * 100 / width) + grain, 0, 255),
                           std::clamp(90 + (y * 120 / height) - edge + grain, 0, 255));
        }
    }
    return image;
}

struct Library {
    std::string root;
    std::vector<std::string> sources;
    std::size_t pictures = 0;
};

// Year folders of event folders of camera-named pictures, each a name of its own for one
// of the sources in turn; dated well before now, so that none settles.
Library plantLibrary(const std::string& parent, int years, int events, int files) {
    Library library{parent + "/library", {}, 0};
    std::filesystem::create_directory(library.root);
    constexpr int kSources = 8;
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 0; i < kSources; ++i) {
        const std::string path = parent + "/source-" + std::to_string(i) + ".jpg";
        importtest::writeFile(path, importtest::encode(photoLike(1024, 768, 11 + i), "jpeg", 90));
        std::filesystem::last_write_time(path, old);
        library.sources.push_back(path);
    }
    char name[64];
    for (int year = 2001; year < 2001 + years; ++year)
        for (int event = 1; event <= events; ++event) {
            std::snprintf(name, sizeof name, "/%d/%d-%03d event", year, year, event);
            const std::string folder = library.root + name;
            std::filesystem::create_directories(folder);
            for (int file = 0; file < files; ++file) {
                ++library.pictures;
                std::snprintf(name, sizeof name, "/IMG_%06zu.JPG", library.pictures);
                std::filesystem::create_hard_link(
                    library.sources[library.pictures % library.sources.size()], folder + name);
            }
        }
    return library;
}

// The program's step before each import: when the next photo would not fit, the entries
// used longest ago (not those this look made) are dropped, with room for several more, as
// each trim lists the whole cache.
struct CacheRoom {
    std::string folder;
    int64_t limit = 0;
    int64_t entryBytes = 0;
    int64_t holds = 0;
    int64_t lookStart = 0;
    int trims = 0;
    double trimSeconds = 0;

    bool make() {
        if (holds + entryBytes <= limit)
            return true;
        const auto started = Clock::now();
        const int64_t room = entryBytes + std::min<int64_t>(64 * entryBytes, limit / 10);
        holds = trimCache(folder, std::max<int64_t>(limit - room, 0), {}, lookStart);
        trimSeconds += secondsSince(started);
        ++trims;
        return holds + entryBytes <= limit;
    }
};

struct EdgeFigures {
    std::vector<double> perPhoto; // seconds, the trim before it included
    int imported = 0;
    int trims = 0;
    double trimSeconds = 0;
    int64_t cacheAfter = 0;
};

EdgeFigures importPictures(const std::vector<LibraryPicture>& pictures, std::size_t from,
                           std::size_t count, const ImportTarget& target, int64_t limit) {
    CacheRoom room{target.cacheFolder, limit, cacheEntryBytes(derivedFormOf(target)),
                   cacheBytes(listCacheEntries(target.cacheFolder)), nowNs()};
    EdgeFigures figures;
    for (std::size_t i = from; i < from + count && i < pictures.size(); ++i) {
        const std::string& path = pictures[i].path;
        const auto started = Clock::now();
        if (!room.make())
            break;
        const ImportJobOutcome outcome =
            importIntoFolder(platform::folderPart(path), platform::fileNamePart(path), target);
        figures.perPhoto.push_back(secondsSince(started));
        if (outcome.result == ImportJobResult::Imported) {
            ++figures.imported;
            room.holds += room.entryBytes;
        }
    }
    figures.trims = room.trims;
    figures.trimSeconds = room.trimSeconds;
    figures.cacheAfter = cacheBytes(listCacheEntries(target.cacheFolder));
    return figures;
}

// A cache as the program leaves it after importing and showing the pictures [from, from +
// count): the entries of those pictures, each holding the bytes of a real imported photo,
// shown, the first used longest ago.
void fillCache(const std::vector<LibraryPicture>& pictures, std::size_t from, std::size_t count,
               const ImportTarget& target, const std::string& photoBytes) {
    const DerivedForm form = derivedFormOf(target);
    int64_t usedNs = nowNs() - static_cast<int64_t>(count) * 1'000'000'000;
    for (std::size_t i = from; i < from + count && i < pictures.size(); ++i) {
        const std::string entry =
            cacheEntryPath(target.cacheFolder, pictures[i].path, pictures[i].stamp, form);
        storeCacheEntry(entry, photoBytes);
        markCacheEntryUsed(entry);
        const timespec times[2] = {{usedNs / 1'000'000'000, usedNs % 1'000'000'000},
                                   {usedNs / 1'000'000'000, usedNs % 1'000'000'000}};
        ::utimensat(AT_FDCWD, entry.c_str(), times, 0);
        usedNs += 1'000'000'000;
    }
}

std::string readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double mean(const std::vector<double>& values) {
    double total = 0;
    for (double value : values)
        total += value;
    return values.empty() ? 0 : total / double(values.size());
}

void printEdge(const char* where, const EdgeFigures& figures, int64_t limit) {
    const auto most = std::max_element(figures.perPhoto.begin(), figures.perPhoto.end());
    std::printf("| %s | %d of %zu | %.1f ms | %.1f ms | %.1f ms | %d (%.1f ms) | %.1f of %.0f "
                "MiB |\n",
                where, figures.imported, figures.perPhoto.size(), 1000 * median(figures.perPhoto),
                1000 * mean(figures.perPhoto), most == figures.perPhoto.end() ? 0.0 : 1000 * *most,
                figures.trims, 1000 * figures.trimSeconds, double(figures.cacheAfter) / (1 << 20),
                double(limit) / (1 << 20));
}

int argument(int argc, char** argv, int at, int fallback) {
    return argc > at ? std::atoi(argv[at]) : fallback;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // Qt's image plugins load through the application
    const int years = argument(argc, argv, 1, 50);
    const int events = argument(argc, argv, 2, 100);
    const int files = argument(argc, argv, 3, 20);
    const int64_t limit = int64_t(argument(argc, argv, 4, 1024)) << 20;
    const int side = argument(argc, argv, 5, 512);
    const auto count = static_cast<std::size_t>(argument(argc, argv, 6, 50));

    std::string pattern = std::filesystem::temp_directory_path() / "norvi-library-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string parent = pattern;
    const std::string cache = parent + "/cache";
    std::filesystem::create_directory(cache);
    const ImportTarget target{side, side, true, false, cache};

    auto started = Clock::now();
    const Library library = plantLibrary(parent, years, events, files);
    const double plantSeconds = secondsSince(started);

    started = Clock::now();
    LibraryScan scan = scanLibrary({library.root});
    const double firstScan = secondsSince(started);
    started = Clock::now();
    scan = scanLibrary({library.root});
    const double secondScan = secondsSince(started);
    started = Clock::now();
    const ImportPlan emptyPlan = planLibraryImports(scan, target, nowNs(), 1'500'000'000);
    const double emptyPlanSeconds = secondsSince(started);

    const EdgeFigures first = importPictures(scan.pictures, 0, count, target, limit);
    // The cache filled up to its limit with the pictures after the first ones.
    const int64_t entryBytes = cacheEntryBytes(derivedFormOf(target));
    const std::vector<CacheEntry> made = listCacheEntries(cache);
    const std::string photoBytes = made.empty() ? std::string() : readBytes(made.front().path);
    const auto fits = static_cast<std::size_t>(limit / entryBytes);
    started = Clock::now();
    if (fits > made.size())
        fillCache(scan.pictures, count, fits - made.size(), target, photoBytes);
    const double fillSeconds = secondsSince(started);
    std::vector<CacheEntry> full = listCacheEntries(cache);
    started = Clock::now();
    const ImportPlan fullPlan = planLibraryImports(scan, target, nowNs(), 1'500'000'000);
    const double fullPlanSeconds = secondsSince(started);
    const std::size_t last = scan.pictures.size() > count ? scan.pictures.size() - count : 0;
    const EdgeFigures end = importPictures(scan.pictures, last, count, target, limit);

    std::printf("A library of %zu pictures in %zu folders (%d × %d × %d, hard links of 8 JPEGs of "
                "1024 × 768, %.0f KiB), texture %d × %d, cache limit %lld MiB (%zu photos); "
                "made in %.1f s\n\n",
                scan.pictures.size(), scan.foldersSeen, years, events, files,
                double(std::filesystem::file_size(library.sources[0])) / 1024, side, side,
                static_cast<long long>(limit >> 20), fits, plantSeconds);
    std::printf("| Step | Figure |\n|---|---|\n");
    std::printf("| search (scanLibrary), first after making it | %.0f ms |\n", 1000 * firstScan);
    std::printf("| search again | %.0f ms |\n", 1000 * secondScan);
    std::printf("| plan (planLibraryImports), empty cache | %.0f ms (%zu to import) |\n",
                1000 * emptyPlanSeconds, emptyPlan.toImport.size());
    std::printf("| plan, cache full (%zu entries) | %.0f ms (%zu to import) |\n", full.size(),
                1000 * fullPlanSeconds, fullPlan.toImport.size());
    std::printf("| the full cache written (%zu entries) | %.1f s |\n\n",
                fits > made.size() ? fits - made.size() : 0, fillSeconds);
    std::printf("| Pictures | Imported | Median per photo | Mean (trims included) | Longest | "
                "Trims | Cache after |\n|---|---|---|---|---|---|---|\n");
    printEdge("the first, empty cache", first, limit);
    printEdge("the last, full cache", end, limit);

    std::error_code ec;
    std::filesystem::remove_all(parent, ec);
    return first.imported == static_cast<int>(count) && end.imported == static_cast<int>(count) ? 0
                                                                                                : 2;
}
