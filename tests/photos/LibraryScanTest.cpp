// scanLibrary: the search of a photo library over real folders made for each test.
#include "photos/LibraryScan.h"

#include "PhotoFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Builds a tree from lines: "d:a/b" a folder, "f:a/b.jpg" a file, "l:name>target" a
// symbolic link, "p:name" a FIFO. Parent folders are made as needed.
void build(const phototest::TempFolder& root, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const char kind = line[0];
        std::string rest = line.substr(2);
        std::string target;
        if (kind == 'l') {
            const auto arrow = rest.find('>');
            target = rest.substr(arrow + 1);
            rest = rest.substr(0, arrow);
        }
        const std::string path = root.file(rest);
        fs::create_directories(fs::path(path).parent_path());
        switch (kind) {
        case 'd':
            fs::create_directories(path);
            break;
        case 'f':
            phototest::writeBytes(path, "photo " + rest);
            break;
        case 'l':
            fs::create_symlink(target, path);
            break;
        case 'p':
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
            break;
        default:
            FAIL() << "unknown line " << line;
        }
    }
}

// Paths below `root`, in the order given.
std::vector<std::string> below(const std::string& root, const std::vector<std::string>& paths) {
    std::vector<std::string> result;
    for (const std::string& path : paths) {
        EXPECT_EQ(path.rfind(root + "/", 0), 0u) << path << " is not below " << root;
        result.push_back(path.substr(std::min(path.size(), root.size() + 1)));
    }
    return result;
}

std::vector<std::string> picturePaths(const LibraryScan& scan) {
    std::vector<std::string> paths;
    for (const LibraryPicture& picture : scan.pictures)
        paths.push_back(picture.path);
    return paths;
}

std::vector<std::string> bytewise(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A FIFO or a device opened by mistake would hang the test; the alarm ends it instead.
class LibraryScanTest : public testing::Test {
protected:
    void SetUp() override { ::alarm(60); }
    void TearDown() override { ::alarm(0); }
    phototest::TempFolder root;
};

struct TreeCase {
    const char* name;
    std::vector<std::string> tree;
    std::vector<std::string> excludes;
    std::size_t maxDepth;
    std::vector<std::string> pictures; // below the root
    std::vector<std::string> notFiles;
    std::vector<std::string> leftovers;
};

// Cases are named by their name, not dumped as bytes.
void PrintTo(const TreeCase& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<std::string> kThreeLevels = {"f:a.jpg",
                                               "f:notes.txt",
                                               "f:2023/b.JPG",
                                               "f:2023/07 Kyoto/c.png",
                                               "f:2023/07 Kyoto/raw/d.heic",
                                               "f:2023/07 Kyoto/raw/e.txt"};

const TreeCase kTreeCases[] = {
    {"ThreeLevelsDeep",
     kThreeLevels,
     {},
     64,
     {"a.jpg", "2023/b.JPG", "2023/07 Kyoto/c.png", "2023/07 Kyoto/raw/d.heic"},
     {},
     {}},
    {"DepthLimit", kThreeLevels, {}, 1, {"a.jpg", "2023/b.JPG"}, {}, {}},
    {"RootOnlyAtDepthZero", kThreeLevels, {}, 0, {"a.jpg"}, {}, {}},
    {"HiddenAndBuiltInSkippedFolders",
     {"f:.hidden/x.jpg", "f:.y.jpg", "f:@eaDir/IMG.jpg/SYNOPHOTO_THUMB_XL.jpg",
      "f:#recycle/old.jpg", "f:#snapshot/s.jpg", "f:@Recycle/q.jpg", "f:.@__thumb/t.jpg",
      "f:@Recently-Snapshot/r.jpg", "f:.Trash-1000/files/t.jpg", "f:.thumbnails/large/t.png",
      "f:.stfolder/x.jpg", "f:.stversions/v.jpg", "f:$RECYCLE.BIN/r.jpg",
      "f:System Volume Information/s.jpg", "f:lost+found/l.jpg", "f:.git/g.png", "f:.dtrash/d.jpg",
      "f:keep/k.jpg", "f:keep/@eaDir/k.jpg/thumb.jpg"},
     {},
     64,
     {"keep/k.jpg"},
     {},
     {}},
    {"UserPatternsByNameAndByPath",
     {"f:Private Album/p.jpg", "f:2023/raw/r.jpg", "f:2024/raw/ok.jpg", "f:2024/tmp/t.jpg",
      "f:2024/tmpfiles/ok.jpg", "f:a.jpg"},
     {"Private*", "/2023/raw", "*/tmp"},
     64,
     {"2024/raw/ok.jpg", "2024/tmpfiles/ok.jpg", "a.jpg"},
     {},
     {}},
    {"SymlinkLoop",
     {"f:b.jpg", "f:sub/a.jpg", "l:sub/loop>..", "l:sub/self>.", "l:sub/deeper/up>../.."},
     {},
     64,
     {"b.jpg", "sub/a.jpg"},
     {},
     {}},
    {"TwoLinksToOneFolder",
     {"f:real/a.jpg", "f:real/b.png", "l:link1>real", "l:link2>real"},
     {},
     64,
     {"link1/a.jpg", "link1/b.png"},
     {},
     {}},
    {"LinksToFilesAndToNothing",
     {"f:store/pic.dat", "l:pic.jpg>store/pic.dat", "l:dangling.jpg>missing.jpg",
      "l:dangling.txt>missing.txt", "l:ring.png>ring.png"},
     {},
     64,
     {"pic.jpg"},
     {"dangling.jpg", "ring.png"},
     {}},
    {"PipesAndDevicesNeverOpened",
     {"p:pipe.jpg", "l:pipelink.png>pipe.jpg", "l:null.jpg>/dev/null", "l:zero.gif>/dev/zero",
      "p:other.pipe", "f:real.jpg"},
     {},
     64,
     {"real.jpg"},
     {"null.jpg", "pipe.jpg", "pipelink.png", "zero.gif"},
     {}},
    {"NotUtf8Names",
     {"f:\xff\xfe/\x82\xa0\x82\xa2.jpg", "f:\xe9t\xe9.png"},
     {},
     64,
     {"\xe9t\xe9.png", "\xff\xfe/\x82\xa0\x82\xa2.jpg"},
     {},
     {}},
    {"OldDerivedPhotosListed",
     {"f:a.jpg", "f:a.jpg.norvi.dat", "f:sub/b.png.norvi.dat", "f:user.dat", "f:.hidden.norvi.dat",
      "d:dir.norvi.dat"},
     {},
     64,
     {"a.jpg"},
     {},
     {"a.jpg.norvi.dat", "sub/b.png.norvi.dat"}},
    {"FolderWithAPictureNameIsSearched",
     {"f:album.jpg/inside.jpg"},
     {},
     64,
     {"album.jpg/inside.jpg"},
     {},
     {}},
};

class LibraryTreeTest : public LibraryScanTest, public testing::WithParamInterface<TreeCase> {};

TEST_P(LibraryTreeTest, FindsWhatItShould) {
    const TreeCase& c = GetParam();
    build(root, c.tree);
    LibraryScanOptions options;
    options.excludePatterns = c.excludes;
    options.maxDepth = c.maxDepth;
    const LibraryScan scan = scanLibrary({root.path}, options);
    EXPECT_TRUE(scan.complete);
    EXPECT_TRUE(scan.missingRoots.empty());
    // Sorted bytewise as found, not re-sorted here.
    EXPECT_EQ(below(root.path, picturePaths(scan)), bytewise(c.pictures));
    EXPECT_EQ(below(root.path, scan.notFiles), bytewise(c.notFiles));
    EXPECT_EQ(below(root.path, scan.derivedLeftovers), bytewise(c.leftovers));
}

INSTANTIATE_TEST_SUITE_P(Trees, LibraryTreeTest, testing::ValuesIn(kTreeCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(LibraryScanTest, StampsAreTheRegularFilesOwn) {
    build(root, {"f:sub/a.jpg", "l:link.jpg>sub/a.jpg"});
    phototest::writeBytes(root / "sub/a.jpg", "12345");
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root / "sub/a.jpg").c_str(), times, 0), 0);
    const LibraryScan scan = scanLibrary({root.path});
    ASSERT_EQ(scan.pictures.size(), 2u);
    for (const LibraryPicture& picture : scan.pictures) {
        EXPECT_EQ(picture.stamp.size, 5) << picture.path;
        EXPECT_EQ(picture.stamp.mtimeNs, 1'600'000'000'123'456'789) << picture.path;
    }
    EXPECT_EQ(scan.pictures[0].path, root / "link.jpg");
}

TEST_F(LibraryScanTest, SymlinkedRootIsFollowedUnderItsOwnPath) {
    phototest::TempFolder elsewhere;
    build(elsewhere, {"f:a.jpg", "f:y/b.jpg"});
    const std::string link = root / "library";
    fs::create_symlink(elsewhere.path, link);
    for (const std::string& given : {link, link + "/"}) {
        const LibraryScan scan = scanLibrary({given});
        EXPECT_EQ(picturePaths(scan),
                  (std::vector<std::string>{link + "/a.jpg", link + "/y/b.jpg"}))
            << given;
        EXPECT_EQ(scan.foldersSeen, 2u);
    }
}

TEST_F(LibraryScanTest, MissingRootsAreNamedAndTheOthersSearched) {
    build(root, {"f:good/a.jpg", "f:file.jpg", "l:gone>nowhere"});
    const std::vector<std::string> missing = {root / "absent", root / "file.jpg", root / "gone",
                                              ""};
    std::vector<std::string> roots = missing;
    roots.push_back(root / "good");
    const LibraryScan scan = scanLibrary(roots);
    EXPECT_EQ(scan.missingRoots, missing);
    EXPECT_EQ(picturePaths(scan), (std::vector<std::string>{root / "good/a.jpg"}));
    EXPECT_TRUE(scan.complete);
}

TEST_F(LibraryScanTest, OverlappingRootsListEachPhotoOnce) {
    build(root, {"f:a.jpg", "f:sub/b.jpg"});
    const LibraryScan scan = scanLibrary({root.path, root / "sub", root.path});
    EXPECT_EQ(below(root.path, picturePaths(scan)),
              (std::vector<std::string>{"a.jpg", "sub/b.jpg"}));
}

TEST_F(LibraryScanTest, UnreadableFolderIsSkipped) {
    build(root, {"f:open/a.jpg", "f:closed/b.jpg", "f:z.jpg"});
    ASSERT_EQ(::chmod((root / "closed").c_str(), 0), 0);
    const LibraryScan scan = scanLibrary({root.path});
    std::vector<std::string> expected = {"open/a.jpg", "z.jpg"};
    // Root reads any folder whatever its permissions; then the folder is simply searched.
    if (::geteuid() == 0)
        expected = {"closed/b.jpg", "open/a.jpg", "z.jpg"};
    else
        EXPECT_EQ(scan.foldersUnreadable, 1u);
    EXPECT_EQ(below(root.path, picturePaths(scan)), expected);
    EXPECT_TRUE(scan.complete);
}

int openDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

TEST_F(LibraryScanTest, DescriptorsStayFewInADeepTree) {
    std::string path;
    std::vector<std::string> tree, expected;
    for (int level = 0; level < 120; ++level) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely on "d" + number + "/".
        path += 'd';
        path += std::to_string(level);
        path += '/';
        std::string picture = path;
        picture += "p.jpg";
        tree.push_back("f:" + picture);
        expected.push_back(picture);
    }
    build(root, tree);
    const int before = openDescriptors();
    int most = before;
    LibraryScanOptions options;
    options.maxDepth = 1000;
    options.keepGoing = [&] {
        most = std::max(most, openDescriptors());
        return true;
    };
    const LibraryScan scan = scanLibrary({root.path}, options);
    EXPECT_EQ(below(root.path, picturePaths(scan)), bytewise(expected));
    EXPECT_EQ(scan.foldersSeen, 121u);
    EXPECT_LE(most - before, 24) << "descriptors held at once";
    EXPECT_EQ(openDescriptors(), before) << "descriptors left open";
}

TEST_F(LibraryScanTest, KeepGoingStopsBetweenFolders) {
    build(root, {"f:a.jpg", "f:f1/b.jpg", "f:f2/c.jpg", "f:f3/d.jpg"});
    struct Stop {
        int allowed;
        std::vector<std::string> pictures;
        std::size_t folders;
    };
    for (const Stop& stop : {Stop{0, {}, 0}, Stop{2, {"a.jpg", "f1/b.jpg"}, 2}}) {
        int asked = 0;
        LibraryScanOptions options;
        options.keepGoing = [&] { return asked++ < stop.allowed; };
        const LibraryScan scan = scanLibrary({root.path, root.path}, options);
        EXPECT_FALSE(scan.complete) << stop.allowed;
        EXPECT_EQ(scan.foldersSeen, stop.folders) << stop.allowed;
        EXPECT_EQ(below(root.path, picturePaths(scan)), stop.pictures) << stop.allowed;
        EXPECT_EQ(asked, stop.allowed + 1) << "not asked again once stopped";
    }
}

TEST(LibraryScanNames, SkippedFolderNames) {
    for (const char* name : {"@eaDir",
                             "@EADIR",
                             "#recycle",
                             "#snapshot",
                             "@Recycle",
                             ".thumbnails",
                             ".stfolder",
                             ".stversions",
                             ".Trash-1000",
                             ".Trash-",
                             "$RECYCLE.BIN",
                             "$Recycle.Bin",
                             "System Volume Information",
                             "lost+found",
                             ".git",
                             ".dtrash",
                             ".@__thumb",
                             "@Recently-Snapshot",
                             "__MACOSX",
                             "@__thumb",
                             "@tmp",
                             ""})
        EXPECT_TRUE(isSkippedFolderName(name)) << name;
    for (const char* name : {"Photos", "eaDir", "recycle", "Trash-1000", "2023", "@eaDir2",
                             "lost+found old", "git", "thumbnails"})
        EXPECT_FALSE(isSkippedFolderName(name)) << name;
}

TEST(LibraryScanNames, UserPatterns) {
    struct Case {
        std::vector<std::string> patterns;
        const char* name;
        const char* below;
        bool excluded;
    };
    const Case cases[] = {
        {{"Private*"}, "Private Album", "x/Private Album", true},
        {{"Private*"}, "private", "private", false}, // letter case counts, as in the shell
        {{"2023/raw"}, "raw", "2023/raw", true},
        {{"/2023/raw/"}, "raw", "2023/raw", true},
        {{"2023/raw"}, "raw", "x/2023/raw", false},
        {{"*/tmp"}, "tmp", "2024/tmp", true},
        {{"*/tmp"}, "tmp", "a/b/tmp", false}, // '*' stays within one folder name
        {{"*/tmp"}, "tmp", "tmp", false},
        {{"", "/"}, "x", "x", false},
        {{"nope", "x?"}, "xy", "a/xy", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isExcludedFolder(c.patterns, c.name, c.below), c.excluded)
            << c.name << " " << c.below;
}

// The setting EXCLUDE: patterns separated by ";", as a person types them.
TEST(LibraryScanNames, ExclusionSettingSplitsIntoPatterns) {
    const struct {
        const char* setting;
        std::vector<std::string> patterns;
    } cases[] = {
        {"", {}},
        {"Private", {"Private"}},
        {"Private; 2023/raw ;*.tmp", {"Private", "2023/raw", "*.tmp"}},
        {" ; ;\t", {}},
        {"My Album;", {"My Album"}}, // blanks inside a name stay
    };
    for (const auto& c : cases)
        EXPECT_EQ(exclusionPatterns(c.setting), c.patterns) << c.setting;
}

TEST_F(LibraryScanTest, FoldersTheSettingExcludesAreNotSearched) {
    for (const char* folder : {"keep", "Private", "2023/raw", "2023/ok"}) {
        std::filesystem::create_directories(root / folder);
        phototest::writeBytes(root / folder + "/a.jpg", "x");
    }
    const LibraryScan scan = scanLibrary({root.path}, scanExcluding("Private; 2023/raw"));
    std::vector<std::string> found;
    for (const LibraryPicture& picture : scan.pictures)
        found.push_back(picture.path.substr(root.path.size() + 1));
    EXPECT_EQ(found, (std::vector<std::string>{"2023/ok/a.jpg", "keep/a.jpg"}));
}

} // namespace
