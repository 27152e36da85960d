// The library index: its file, and rescans that list again only what changed, over real
// folders made for each test.
#include "photos/LibraryIndex.h"

#include "PhotoFolders.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using phototest::TempFolder;
using phototest::writeBytes;

// A small library: pictures at several depths, names whose path order differs from a
// plain name order ("01 cover.jpg" comes before "01/", after "01 Spring/"), a FIFO under a
// picture name, an earlier version's leftover, and folders that are never entered.
void makeLibrary(const TempFolder& root) {
    for (const char* year : {"2022", "2023"}) {
        for (const char* month : {"01", "01 Spring"}) {
            const std::string folder = root / year + "/" + month;
            fs::create_directories(folder);
            for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.png"})
                writeBytes(folder + "/" + name, folder + name);
        }
        writeBytes(root / year + "/01 cover.jpg", "cover");
    }
    fs::create_directories(root / "2023/01/raw/edits/final");
    writeBytes(root / "2023/01/raw/edits/final/x.png", "x");
    writeBytes(root / "a.jpg", "a");
    writeBytes(root / "notes.txt", "not a picture");
    writeBytes(root / "a.jpg.norvi.dat", "left by an earlier version");
    ASSERT_EQ(::mkfifo((root / "2022/pipe.jpg").c_str(), 0644), 0);
    for (const char* skipped : {".thumbnails", "@eaDir"}) {
        fs::create_directories(root / skipped);
        writeBytes(root / skipped + "/t.jpg", "t");
    }
}
constexpr std::size_t kLibraryFolders = 10; // entered: the root and nine below it

void setMtime(const std::string& path, time_t seconds, long nanoseconds = 0) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Every folder's time an hour back, as after a change long ago: none is racy.
void ageFolders(const std::string& root) {
    const time_t past = ::time(nullptr) - 3600;
    setMtime(root, past);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory() && !entry.is_symlink())
            setMtime(entry.path().string(), past);
}

using Found = std::tuple<std::string, int64_t, int64_t>;
std::vector<Found> found(const LibraryScan& scan) {
    std::vector<Found> pictures;
    for (const LibraryPicture& picture : scan.pictures)
        pictures.emplace_back(picture.path, picture.stamp.size, picture.stamp.mtimeNs);
    return pictures;
}

void expectSameScan(const LibraryScan& got, const LibraryScan& want) {
    EXPECT_EQ(found(got), found(want));
    EXPECT_EQ(got.notFiles, want.notFiles);
    EXPECT_EQ(got.derivedLeftovers, want.derivedLeftovers);
    EXPECT_EQ(got.missingRoots, want.missingRoots);
    EXPECT_EQ(got.foldersSeen, want.foldersSeen);
    EXPECT_EQ(got.foldersUnreadable, want.foldersUnreadable);
    EXPECT_EQ(got.complete, want.complete);
}

// The file's checksum made right again after its body was changed.
std::string resealed(const std::string& file) {
    const std::size_t second = file.find('\n') + 1;
    const std::size_t body = file.find('\n', second) + 1;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(file.data() + body, static_cast<qsizetype>(file.size() - body)));
    return file.substr(0, second) + "sha256 " + hash.result().toHex().toStdString() + "\n" +
           file.substr(body);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A FIFO opened by mistake would hang the test; the alarm ends it instead.
class LibraryIndexTest : public testing::Test {
protected:
    void SetUp() override {
        ::alarm(60);
        makeLibrary(library);
        ageFolders(library.path);
    }
    void TearDown() override { ::alarm(0); }

    LibraryRescan rescan(const LibraryIndex* previous, const std::string& exclusions = "",
                         const std::set<std::string>& dirty = {}) const {
        return rescanLibrary(roots, scanExcluding(exclusions), exclusions, previous, dirty);
    }

    TempFolder library;
    TempFolder cache;
    std::vector<std::string> roots{library.path};
};

// An index with everything a file must carry through: names that are not UTF-8 or hold a
// newline, ':' or digits, every flag, times before 1970 and the largest numbers.
LibraryIndex unusualIndex() {
    LibraryIndex index;
    index.roots = {"/photos", "/mnt/\xff\xfe nas"};
    index.exclusions = "Private; 2023/raw";
    index.maxDepth = 12;
    index.rotationCursor = "/photos/line\nbreak.jpg";
    IndexedFolder folder;
    folder.path = "/photos/\x82\xa0\x82\xa2\n12:3";
    folder.device = UINT64_MAX;
    folder.inode = 42;
    folder.mtimeNs = -1'000'000'001;
    folder.racy = true;
    folder.subfolders = {"sub dir", "9:x"};
    folder.pictures = {{"new\nline.jpg", {0, INT64_MAX}}, {"\xe9t\xe9.png", {123, -5}}};
    folder.notFiles = {"pipe.jpg"};
    folder.leftovers = {"a.jpg.norvi.dat"};
    index.folders.push_back(folder);
    folder.path = "/mnt/\xff\xfe nas";
    folder.racy = false;
    folder.linksOut = true;
    folder.subfolders.clear();
    folder.leftovers.clear();
    index.folders.push_back(folder);
    IndexedFolder empty;
    empty.path = "/photos/empty";
    index.folders.push_back(empty);
    return index;
}

TEST_F(LibraryIndexTest, SavedIndexLoadsAsItWasForTheUserAlone) {
    const LibraryIndex made = unusualIndex();
    const std::string path = libraryIndexPath(cache.path, made.roots);
    ASSERT_TRUE(saveLibraryIndex(path, made));
    EXPECT_EQ(loadLibraryIndex(path, made.roots), made);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(fs::status(cache / "libraries").permissions() & fs::perms::all, fs::perms(0700));
    EXPECT_EQ(phototest::sortedNames(cache / "libraries"),
              std::vector<std::string>{fs::path(path).filename().string()});

    // Never into a folder others may write to, nor half-written anywhere.
    fs::create_directory(cache / "shared");
    fs::permissions(cache / "shared", fs::perms(0777));
    writeBytes(cache / "file", "x");
    for (const char* refused : {"shared/x.index", "file/x.index"})
        EXPECT_FALSE(saveLibraryIndex(cache / refused, made)) << refused;
    EXPECT_TRUE(fs::is_empty(cache / "shared"));

    // The index of a real library too, saved again over the first.
    const LibraryIndex scanned = rescan(nullptr).index;
    ASSERT_TRUE(saveLibraryIndex(path, scanned));
    EXPECT_EQ(loadLibraryIndex(path, roots), scanned);
}

TEST_F(LibraryIndexTest, EachLibraryHasItsOwnIndexFile) {
    const std::vector<std::vector<std::string>> libraries = {
        {"/a"}, {"/b"}, {"/a", "/b"}, {"/b", "/a"}, {"/a/b"}, {"/a/", "b"}, {}};
    std::set<std::string> paths;
    for (const auto& given : libraries) {
        const std::string path = libraryIndexPath(cache.path, given);
        EXPECT_EQ(path, libraryIndexPath(cache.path, given));
        const std::string name = fs::path(path).filename().string();
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(cache / "libraries"));
        EXPECT_EQ(name.size(), 32u + 6) << name;
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 32u) << name;
        EXPECT_EQ(name.substr(32), ".index");
        paths.insert(path);
    }
    EXPECT_EQ(paths.size(), libraries.size());
}

TEST_F(LibraryIndexTest, AnythingButAWholeIndexOfTheseRootsIsRefused) {
    const LibraryIndex made = rescan(nullptr).index;
    const std::string path = libraryIndexPath(cache.path, roots);
    ASSERT_TRUE(saveLibraryIndex(path, made));
    const std::string good = phototest::readBytes(path);
    ASSERT_TRUE(loadLibraryIndex(path, roots));
    const std::string aPicture = "12:IMG_0001.JPG";
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> change;
    } changes[] = {
        {"OneByteDamaged",
         [&](std::string file) {
             file[file.find(aPicture) + 5] ^= 1;
             return file;
         }},
        {"CutShort", [](const std::string& file) { return file.substr(0, file.size() - 10); }},
        {"CutAtTheChecksum", [](const std::string& file) { return file.substr(0, 40); }},
        {"Empty", [](const std::string&) { return std::string(); }},
        {"OtherVersion",
         [](const std::string& file) { return replaced(file, "index 1\n", "index 2\n"); }},
        {"NameWithASlash",
         [&](const std::string& file) {
             return resealed(replaced(file, aPicture, "12:IMG/0001.JPG"));
         }},
        {"NameThatClimbsUp",
         [&](const std::string& file) { return resealed(replaced(file, aPicture, "2:..")); }},
        {"CountBeyondTheFile",
         [](const std::string& file) {
             return resealed(replaced(file, "\nfolders 10\n", "\nfolders 99999999999\n"));
         }},
        {"NumberTooLarge",
         [](const std::string& file) {
             return resealed(replaced(file, "\ndepth 64\n", "\ndepth 99999999999999999999\n"));
         }},
        {"BytesAfterTheEnd", [](const std::string& file) { return resealed(file + "1:x\n"); }},
    };
    for (const auto& c : changes) {
        writeBytes(path, c.change(good));
        EXPECT_FALSE(loadLibraryIndex(path, roots)) << c.name;
    }

    writeBytes(path, good);
    EXPECT_FALSE(loadLibraryIndex(path, {library / "other"})) << "other roots";
    EXPECT_FALSE(loadLibraryIndex(path, {library.path, library.path})) << "other roots";

    // What is at the path is not an index file: never opened or waited on.
    const std::string elsewhere = cache / "elsewhere.index";
    fs::rename(path, elsewhere);
    EXPECT_FALSE(loadLibraryIndex(path, roots)) << "absent";
    fs::create_symlink(elsewhere, path);
    EXPECT_FALSE(loadLibraryIndex(path, roots)) << "a link";
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(loadLibraryIndex(path, roots)) << "a FIFO";
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_FALSE(loadLibraryIndex(path, roots)) << "a folder";
    fs::remove(path);
    fs::copy_file(elsewhere, path);
    fs::resize_file(path, kMaxLibraryIndexBytes + 1); // sparse: costs no disk
    EXPECT_FALSE(loadLibraryIndex(path, roots)) << "too large";
}

TEST_F(LibraryIndexTest, UnchangedLibraryIsFoundAgainWithoutListingAFolder) {
    const LibraryScan full = scanLibrary(roots);
    ASSERT_EQ(full.pictures.size(), 16u);
    ASSERT_EQ(full.foldersSeen, kLibraryFolders);

    const LibraryRescan first = rescan(nullptr);
    expectSameScan(first.scan, full);
    EXPECT_EQ(first.foldersRead, kLibraryFolders);
    EXPECT_EQ(first.foldersReused, 0u);
    ASSERT_EQ(first.index.folders.size(), kLibraryFolders);
    EXPECT_EQ(first.index.folders[0].path, library.path);
    // A folder's entries as the walk takes them: "01 Spring/" sorts before "01/".
    const IndexedFolder& year = first.index.folders[1];
    EXPECT_EQ(year.path, library / "2022");
    EXPECT_EQ(year.subfolders, (std::vector<std::string>{"01 Spring", "01"}));
    ASSERT_EQ(year.pictures.size(), 1u);
    EXPECT_EQ(year.pictures[0].name, "01 cover.jpg");
    EXPECT_EQ(year.pictures[0].stamp.size, 5);
    EXPECT_EQ(year.notFiles, std::vector<std::string>{"pipe.jpg"});
    EXPECT_EQ(first.index.folders[0].leftovers, std::vector<std::string>{"a.jpg.norvi.dat"});
    for (const IndexedFolder& folder : first.index.folders)
        EXPECT_FALSE(folder.racy || folder.linksOut) << folder.path;

    const std::string path = libraryIndexPath(cache.path, roots);
    ASSERT_TRUE(saveLibraryIndex(path, first.index));
    const auto loaded = loadLibraryIndex(path, roots);
    ASSERT_TRUE(loaded);
    const LibraryRescan again = rescan(&*loaded);
    expectSameScan(again.scan, full);
    EXPECT_EQ(again.foldersRead, 0u);
    EXPECT_EQ(again.foldersReused, kLibraryFolders);
    EXPECT_EQ(again.index, first.index);
}

struct ChangeCase {
    const char* name;
    std::function<void(const TempFolder&)> change;
    std::string exclusions;
    std::set<std::string> dirtyBelowRoot;
    std::size_t foldersRead;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

const ChangeCase kChanges[] = {
    // Only the folder that holds the new file has a new time; its parents keep theirs.
    {"FileAddedDeepDown",
     [](const TempFolder& root) { writeBytes(root / "2023/01/raw/edits/final/y.jpg", "y"); },
     "",
     {},
     1},
    {"FolderRemoved",
     [](const TempFolder& root) { fs::remove_all(root / "2022/01 Spring"); },
     "",
     {},
     1},
    {"FolderAdded",
     [](const TempFolder& root) {
         fs::create_directory(root / "2022/02");
         writeBytes(root / "2022/02/new.jpg", "new");
     },
     "",
     {},
     2},
    {"FolderRenamed",
     [](const TempFolder& root) { fs::rename(root / "2023/01", root / "2023/02"); },
     "",
     {},
     5},
    {"PictureRemoved", [](const TempFolder& root) { fs::remove(root / "a.jpg"); }, "", {}, 1},
    // Rewritten in place: no folder's time changes, so only a folder named dirty shows it.
    {"FileRewrittenInAFolderNamedDirty",
     [](const TempFolder& root) {
         writeBytes(root / "2022/01/IMG_0002.JPG", "longer than before");
     },
     "",
     {"2022/01/"},
     1},
    {"ExclusionsChanged", [](const TempFolder&) {}, "raw", {}, kLibraryFolders - 3},
};

class LibraryChangeTest : public LibraryIndexTest,
                          public testing::WithParamInterface<ChangeCase> {};

TEST_P(LibraryChangeTest, OnlyWhatChangedIsListedAgain) {
    const ChangeCase& c = GetParam();
    const LibraryRescan before = rescan(nullptr);
    c.change(library);
    std::set<std::string> dirty;
    for (const std::string& below : c.dirtyBelowRoot)
        dirty.insert(library / below);
    const LibraryRescan after = rescan(&before.index, c.exclusions, dirty);
    expectSameScan(after.scan, scanLibrary(roots, scanExcluding(c.exclusions)));
    EXPECT_EQ(after.foldersRead, c.foldersRead);
    EXPECT_EQ(after.foldersRead + after.foldersReused, after.scan.foldersSeen);
    EXPECT_EQ(after.index.exclusions, c.exclusions);
    // Each folder once, by the path it has now.
    std::set<std::string> paths;
    for (const IndexedFolder& folder : after.index.folders)
        paths.insert(folder.path);
    EXPECT_EQ(paths.size(), after.scan.foldersSeen);
    for (const std::string& path : paths)
        EXPECT_TRUE(fs::is_directory(path)) << path;
}

INSTANTIATE_TEST_SUITE_P(Changes, LibraryChangeTest, testing::ValuesIn(kChanges),
                         [](const auto& row) { return std::string(row.param.name); });

// A folder read in the same tick as its last change may change again unseen: it is read
// again next time, and only it.
TEST_F(LibraryIndexTest, FolderReadJustAfterItChangedIsReadAgain) {
    const std::string recent = library / "2023/01 Spring";
    setMtime(recent, ::time(nullptr));
    const LibraryRescan first = rescan(nullptr);
    for (const IndexedFolder& folder : first.index.folders)
        EXPECT_EQ(folder.racy, folder.path == recent) << folder.path;
    const LibraryRescan second = rescan(&first.index);
    EXPECT_EQ(second.foldersRead, 1u);
    expectSameScan(second.scan, first.scan);
    // Read again a while after that change, it is settled.
    setMtime(recent, ::time(nullptr) - 3600);
    const LibraryRescan third = rescan(&second.index);
    EXPECT_EQ(third.foldersRead, 1u);
    EXPECT_EQ(rescan(&third.index).foldersRead, 0u);
}

// What a link leads to changes without its folder's time: a drive mounted later, a picture
// rewritten where the link points.
TEST_F(LibraryIndexTest, LinksAreFollowedAnewEachTime) {
    TempFolder elsewhere;
    fs::create_symlink(elsewhere / "drive", library / "2022/01/drive");
    writeBytes(elsewhere / "favourite.jpg", "f");
    fs::create_symlink(elsewhere / "favourite.jpg", library / "2023/favourite.jpg");
    ageFolders(library.path);
    const LibraryRescan before = rescan(nullptr);
    fs::create_directory(elsewhere / "drive");
    writeBytes(elsewhere / "drive/p.jpg", "p");
    writeBytes(elsewhere / "favourite.jpg", "a picture rewritten in place");
    const LibraryRescan after = rescan(&before.index);
    const LibraryScan full = scanLibrary(roots);
    expectSameScan(after.scan, full);
    EXPECT_EQ(after.foldersRead, 3u) << "the two folders with links, and the drive";
    std::vector<std::string> paths;
    for (const LibraryPicture& picture : full.pictures)
        paths.push_back(picture.path);
    EXPECT_EQ(paths.size(), 18u);
    for (const char* linked : {"2022/01/drive/p.jpg", "2023/favourite.jpg"})
        EXPECT_EQ(std::count(paths.begin(), paths.end(), library / linked), 1) << linked;
}

// A quick first look: the library's first pictures by path. The index it leaves holds only
// folders it listed whole, so the next rescan finds the rest and lists each folder once.
TEST_F(LibraryIndexTest, PartialSearchTakesTheFirstPicturesAndTheNextFindsTheRest) {
    const LibraryScan full = scanLibrary(roots);
    const auto check = [&](const LibraryScanOptions& options, const std::string& what) {
        SCOPED_TRACE(what);
        const LibraryRescan partial = rescanLibrary(roots, options, "", nullptr);
        EXPECT_FALSE(partial.scan.complete);
        const std::vector<Found> all = found(full);
        const std::vector<Found> first = found(partial.scan);
        EXPECT_LE(first.size(), all.size());
        if (first.size() <= all.size()) {
            EXPECT_EQ(first, std::vector<Found>(all.begin(), all.begin() + first.size()));
        }
        EXPECT_EQ(partial.index.folders.size(), partial.scan.foldersSeen);

        const LibraryRescan rest = rescan(&partial.index);
        expectSameScan(rest.scan, full);
        EXPECT_EQ(rest.foldersReused, partial.index.folders.size());
        EXPECT_EQ(rest.foldersRead, kLibraryFolders - partial.index.folders.size());
        return first.size();
    };
    for (std::size_t wanted = 1; wanted <= full.pictures.size(); ++wanted) {
        LibraryScanOptions options;
        options.stopAfterPictures = wanted;
        EXPECT_EQ(check(options, std::to_string(wanted) + " pictures"), wanted);
    }
    for (int allowed = 0; allowed < static_cast<int>(kLibraryFolders); ++allowed) {
        int asked = 0;
        LibraryScanOptions options;
        options.keepGoing = [&] { return asked++ < allowed; };
        check(options, std::to_string(allowed) + " folders");
    }
}

TEST_F(LibraryIndexTest, MissingRootLeavesNothingOfItInTheNewIndex) {
    TempFolder other;
    writeBytes(other / "o.jpg", "o");
    const std::vector<std::string> both = {library.path, other.path};
    const LibraryRescan before = rescanLibrary(both, {}, "", nullptr);
    ASSERT_EQ(before.scan.pictures.size(), 17u);
    fs::remove_all(library.path);
    const LibraryRescan after = rescanLibrary(both, {}, "", &before.index);
    EXPECT_EQ(after.scan.missingRoots, std::vector<std::string>{library.path});
    EXPECT_EQ(found(after.scan), found(scanLibrary({other.path})));
    ASSERT_EQ(after.index.folders.size(), 1u);
    EXPECT_EQ(after.index.folders[0].path, other.path);
    EXPECT_EQ(after.index.roots, both);
    EXPECT_TRUE(after.scan.complete);
}

// An index made by hand can name anything: the rescan still enters only entries of the
// folder it takes them for.
TEST_F(LibraryIndexTest, NamesThatLeaveTheirFolderAreNotFollowed) {
    TempFolder outside;
    writeBytes(outside / "o.jpg", "o");
    LibraryIndex previous = rescan(nullptr).index;
    ASSERT_EQ(previous.folders[0].path, library.path);
    const std::string sibling = "../" + fs::path(outside.path).filename().string();
    for (const std::string& name : {sibling, outside.path, std::string(".."), std::string()})
        previous.folders[0].subfolders.push_back(name);
    const LibraryRescan again = rescan(&previous);
    EXPECT_EQ(again.foldersReused, kLibraryFolders);
    expectSameScan(again.scan, scanLibrary(roots));
}

int openDescriptors() {
    return static_cast<int>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(LibraryIndexTest, DescriptorsStayFewWhenADeepTreeIsTakenFromItsIndex) {
    std::string deep = library / "deep";
    for (int level = 0; level < 120; ++level) {
        deep += "/d";
        deep += std::to_string(level);
    }
    fs::create_directories(deep);
    writeBytes(deep + "/p.jpg", "p");
    ageFolders(library.path);
    LibraryScanOptions options;
    options.maxDepth = 1000;
    const LibraryRescan first = rescanLibrary(roots, options, "", nullptr);
    const int before = openDescriptors();
    int most = before;
    options.keepGoing = [&] {
        most = std::max(most, openDescriptors());
        return true;
    };
    const LibraryRescan again = rescanLibrary(roots, options, "", &first.index);
    EXPECT_EQ(again.foldersRead, 0u);
    EXPECT_EQ(again.foldersReused, kLibraryFolders + 121);
    EXPECT_EQ(found(again.scan), found(first.scan));
    EXPECT_LE(most - before, 24) << "descriptors held at once";
    EXPECT_EQ(openDescriptors(), before) << "descriptors left open";
}

TEST_F(LibraryIndexTest, TheCursorIsKeptAsGiven) {
    LibraryIndex previous = rescan(nullptr).index;
    previous.rotationCursor = library / "2023/01/IMG_0002.JPG";
    EXPECT_EQ(rescan(&previous).index.rotationCursor, previous.rotationCursor);
    EXPECT_EQ(rescan(&previous, "raw").index.rotationCursor, previous.rotationCursor);
    EXPECT_EQ(rescan(nullptr).index.rotationCursor, "");
}

} // namespace
