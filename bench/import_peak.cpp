// The peak resident memory and the time of importing one hostile or very large picture,
// each in a fresh process, so that one import's peak is not hidden by another's:
//
//   bench_import_peak make DIR      writes the pictures (once: half a minute, gigabytes)
//   bench_import_peak run DIR [S]   imports each at 512 × 512; gives up on one after S s
//   bench_import_peak run-all-scans DIR [S]   the same without the JPEG scan limit: the
//                                   CPU allowance alone ends the many-scans JPEG
//
// The pictures: an HEIC of 12000 × 12000 whose 'ispe' box claims 64 × 64; progressive
// JPEGs of 10900² in 4:4:4 and 10950² in CMYK, whose coefficients alone need 0.7 and 0.9 GB;
// a progressive 4000² JPEG whose last scan repeats 60,000 times; and the largest pictures
// the limits admit, a progressive 4:2:0 JPEG of 120 MP and an HEIC and a PNG near the
// 512 MB budget.
#include "tests/photos/ImportFixtures.h"

#include "photos/PhotoImport.h"

#include <QGuiApplication>
#include <QImageWriter>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTextureSide = 512;

// A smooth picture that every encoder compresses well: the bombs stay small files.
QImage smooth(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / width, y * 255 / height, 128);
    }
    return image;
}

// A progressive JPEG written by libjpeg itself: Qt's writer always subsamples chroma.
bool writeProgressiveJpeg(const std::string& path, int width, int height, bool cmyk,
                          bool subsampled) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    if (!subsampled)
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * info.input_components);
    while (info.next_scanline < info.image_height) {
        const unsigned y = info.next_scanline;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < info.input_components; ++c)
                row[static_cast<std::size_t>(x) * info.input_components + c] =
                    static_cast<JSAMPLE>((x * 255 / width + y * 255 / height * c) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

bool write(const std::string& path, const QByteArray& bytes) {
    if (bytes.isEmpty())
        return false;
    importtest::writeFile(path, bytes);
    return true;
}

int make(const std::string& folder) {
    std::filesystem::create_directories(folder);
    struct Maker {
        const char* name;
        std::function<bool(const std::string&)> make;
    };
    const Maker makers[] = {
        {"heic-12000-claims-64.heic",
         [](const std::string& p) {
             return write(
                 p, importtest::heifClaiming(
                        importtest::encodeHeic(smooth(12000, 12000), 1, "ultrafast"), 64, 64));
         }},
        {"jpeg-progressive-444-10900.jpg",
         [](const std::string& p) { return writeProgressiveJpeg(p, 10900, 10900, false, false); }},
        {"jpeg-progressive-cmyk-10950.jpg",
         [](const std::string& p) { return writeProgressiveJpeg(p, 10950, 10950, true, false); }},
        {"jpeg-4000-last-scan-60000-times.jpg",
         [](const std::string& p) { return write(p, importtest::repeatedLastScan(4000, 60000)); }},
        {"jpeg-progressive-420-10950.jpg",
         [](const std::string& p) { return writeProgressiveJpeg(p, 10950, 10950, false, true); }},
        {"heic-6400.heic",
         [](const std::string& p) {
             return write(p, importtest::encodeHeic(smooth(6400, 6400), 1, "ultrafast"));
         }},
        {"png-7900.png",
         [](const std::string& p) {
             return write(p, importtest::encode(smooth(7900, 7900), "png", 0));
         }},
    };
    for (const Maker& maker : makers) {
        const std::string path = folder + "/" + maker.name;
        if (std::filesystem::exists(path))
            continue;
        std::printf("making %s\n", maker.name);
        std::fflush(stdout);
        if (!maker.make(path)) {
            std::fprintf(stderr, "could not make %s\n", maker.name);
            return 1;
        }
    }
    return 0;
}

long statusKiB(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::stol(line.substr(length + 1));
    return -1;
}

// In the child: the peak is counted from here, Qt and its plugins already loaded. With
// `unlimitedScans`, only the CPU allowance ends a JPEG of many scans.
int importOne(const std::string& path, bool unlimitedScans) {
    std::ofstream("/proc/self/clear_refs") << "5";
    ImportLimits limits;
    if (unlimitedScans)
        limits.maxJpegScans = 1'000'000;
    const ImportResult result = importPhoto(path, kTextureSide, kTextureSide, limits);
    std::printf("%s\n", importStatusName(result.status));
    return 0;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int run(const std::string& self, const std::string& folder, double timeoutSeconds,
        bool unlimitedScans) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    std::printf("%-40s %10s %12s %10s  %s\n", "picture", "MB", "peak MiB", "seconds", "status");
    for (const std::string& file : files) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return 1;
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::execl(self.c_str(), self.c_str(), unlimitedScans ? "import-all-scans" : "import",
                    file.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        long peak = -1;
        int status = 0;
        bool killed = false;
        while (::waitpid(child, &status, WNOHANG) == 0) {
            peak = std::max(peak, statusKiB(child, "VmHWM:"));
            if (secondsSince(started) > timeoutSeconds) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                killed = true;
                break;
            }
            ::usleep(20'000);
        }
        const double seconds = secondsSince(started);
        char said[64] = {};
        const ssize_t n = ::read(pipeFds[0], said, sizeof said - 1);
        ::close(pipeFds[0]);
        std::string outcome = killed ? "still decoding, killed" : std::string(said, n > 0 ? n : 0);
        if (!outcome.empty() && outcome.back() == '\n')
            outcome.pop_back();
        std::printf("%-40s %10.1f %12.1f %10.1f  %s\n",
                    std::filesystem::path(file).filename().c_str(),
                    double(std::filesystem::file_size(file)) / 1e6, double(peak) / 1024, seconds,
                    outcome.c_str());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // Qt's image plugins load through the application
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "make")
        return make(args[1]);
    if (args.size() == 2 && (args[0] == "import" || args[0] == "import-all-scans"))
        return importOne(args[1], args[0] == "import-all-scans");
    if ((args.size() == 2 || args.size() == 3) && (args[0] == "run" || args[0] == "run-all-scans"))
        return run("/proc/self/exe", args[1], args.size() == 3 ? std::stod(args[2]) : 600,
                   args[0] == "run-all-scans");
    std::fprintf(stderr,
                 "usage: %s make DIR | run DIR [timeout seconds] | run-all-scans DIR [timeout]\n",
                 argv[0]);
    return 2;
}
