// loadSettings reading whole settings files: every key into its member, the dialog's
// values, text keys and the keys that may be absent.
#include "LoadSettingsFixture.h"

#include <cstdlib>

namespace loadtest {
namespace {

// The switches, timings and window places the program itself uses.
void expectProgramKeys(const AppSettings& s) {
    // The expected values repeat the literals of completeFile, so a changed value there must be
    // changed here too. EXPECT rather than ASSERT lets one run report each wrong member.
    EXPECT_EQ(s.RANDOMDISP, 1);
    EXPECT_EQ(s.SHORTCUT, "Norvi.desktop");
    EXPECT_EQ(s.ANGSW, 0);
    EXPECT_EQ(s.ANG, 1);
    EXPECT_EQ(s.FIRST, 0);
    EXPECT_EQ(s.DESKTOP, 1);
    EXPECT_EQ(s.STARTUP, 0);
    EXPECT_EQ(s.ANIMATION, 1);
    EXPECT_EQ(s.ANIMATEINTERVAL, 500);
    EXPECT_EQ(s.ANIMATEPATTERN, 2);
    EXPECT_EQ(s.KEISUU, 60000);
    EXPECT_EQ(s.TIME1, 3);
    EXPECT_EQ(s.TIME2, 10);
    EXPECT_EQ(s.F1LEFT, -8);
    EXPECT_EQ(s.F1TOP, 10);
    EXPECT_EQ(s.F1H, 600);
    EXPECT_EQ(s.F1W, 800);
    EXPECT_EQ(s.F1MINH, 200);
    EXPECT_EQ(s.F1MINW, 300);
    EXPECT_EQ(s.F3MINH, 150);
    EXPECT_EQ(s.F3MINW, 250);
    EXPECT_EQ(s.F3LEFT, 900);
    EXPECT_EQ(s.F3TOP, 20);
    // One more than F3MINH, as F3W is one more than F3MINW, so a height or width read into the
    // neighbouring member shows up.
    EXPECT_EQ(s.F3H, 151);
    EXPECT_EQ(s.F3W, 251);
    EXPECT_EQ(s.F3DIALOG, 2);
    EXPECT_EQ(s.KEYCHECK, 0);
}

// The keys of the show: photo size, view, tiles, timing and the photo folder.
void expectShowKeys(const AppSettings& s, const std::string& folderPath) {
    EXPECT_EQ(s.BMPWIDTH, 256);
    EXPECT_EQ(s.BMPHEIGHT, 128);
    EXPECT_FLOAT_EQ(s.DX, 0.5f);
    EXPECT_FLOAT_EQ(s.DY, -0.04f);
    EXPECT_FLOAT_EQ(s.DZ, -3.0f);
    // The file spells this key "Kakudo " and its value " 12.300000", so a match here also shows
    // that case and the blanks around key and value don't matter.
    EXPECT_FLOAT_EQ(s.KAKUDO, 12.3f);
    EXPECT_EQ(s.ALPHAX, 40);
    EXPECT_EQ(s.ALPHAY, 30);
    EXPECT_EQ(s.yoko, 10);
    EXPECT_EQ(s.tate, 12);
    EXPECT_FLOAT_EQ(s.w, 0.6f);
    EXPECT_FLOAT_EQ(s.v, 0.25f);
    EXPECT_EQ(s.LOOPMS, 6000);
    EXPECT_EQ(s.BMPFOLDER, "photos");
    // SetUp puts the fake program at folder.path + "/norvi", so a relative BMPFOLDER is joined to
    // folder.path.
    EXPECT_EQ(s.photoFolderPath, folderPath + "/photos");
    // A relative folder is not a library, and so has no roots either.
    EXPECT_FALSE(s.photoLibrary);
    EXPECT_TRUE(s.libraryRoots.empty());
    EXPECT_EQ(s.L, 8);
    EXPECT_EQ(s.N, 3);
}

// Both tracks' four corners, p positive and q negative.
void expectCorners(const AppSettings& s) {
    for (int corner = 0; corner < 4; ++corner) {
        // The pair holds pointers to the two corner arrays, so one loop body serves both tracks.
        // For example, q's corner 2, axis y is 3 * 2 + 1 + 0.5 = 7.5, negated to -7.5. No two of
        // the 24 coordinates are equal, so a swapped track, corner or axis fails.
        for (auto [track, points] : {std::pair{'p', &s.p}, std::pair{'q', &s.q}}) {
            const Point3& point = (*points)[static_cast<size_t>(corner)];
            EXPECT_FLOAT_EQ(point.x, cornerValue(track, corner, 0)) << track << corner;
            EXPECT_FLOAT_EQ(point.y, cornerValue(track, corner, 1)) << track << corner;
            EXPECT_FLOAT_EQ(point.z, cornerValue(track, corner, 2)) << track << corner;
        }
    }
}

// The dialog's copy, the frame rate cut to a whole number.
void expectDialogValues(const DialogValues& d) {
    EXPECT_EQ(d.L, 8);
    EXPECT_EQ(d.N, 3);
    EXPECT_EQ(d.LOOPMS, 6000);
    // The file says 29.9. The dialog's value loses the fraction, while the fps that loadSettings
    // hands back keeps it.
    EXPECT_EQ(d.FPS, 29);
    EXPECT_EQ(d.TIME1, 3);
    EXPECT_EQ(d.TIME2, 10);
    EXPECT_EQ(d.F3DIALOG, 2);
    EXPECT_EQ(d.KEYCHECK, 0);
}

TEST_F(LoadSettingsTest, ReadsEveryKeyIntoItsMember) {
    writeSettings(settingsText(completeFile()));
    ASSERT_TRUE(load()) << badKey;
    // The fixture starts badKey as "stale", so an empty string here means that a successful load
    // clears it.
    EXPECT_EQ(badKey, "");

    expectProgramKeys(s);
    expectShowKeys(s, folder.path);
    expectCorners(s);
    EXPECT_FLOAT_EQ(fps, 29.9f);
    expectDialogValues(d);
}

TEST_F(LoadSettingsTest, DialogTakesTheFrameRateTruncatedTowardZero) {
    // 59.999 gives 59, so nothing is rounded up, and -29.9 gives -29, not the -30 that rounding
    // down would give. "#" reads as -9999, the same as an absent key, while text that is no number
    // reads as 0. None of these values makes the load fail, as FPS is not among the checked keys.
    const std::pair<const char*, int32_t> cases[] = {{"20", 20},     {"29.9", 29}, {"59.999", 59},
                                                     {"-29.9", -29}, {"#", -9999}, {"abc", 0}};
    for (const auto& [text, expected] : cases) {
        writeSettings(settingsText(completeFile(), {{"FPS", text}}));
        ASSERT_TRUE(load()) << text;
        EXPECT_EQ(d.FPS, expected) << text;
    }
}

TEST_F(LoadSettingsTest, TextKeysConvertFromCp932AndHashMeansEmpty) {
    // "写真" in CP932.
    writeSettings(
        settingsText(completeFile(), {{"BMPFOLDER", "\x8e\xca\x90\x5e"}, {"SHORTCUT", "#"}}));
    ASSERT_TRUE(load()) << badKey;
    EXPECT_EQ(s.BMPFOLDER, "写真");
    EXPECT_EQ(s.photoFolderPath, folder.path + "/写真");
    // "#" stands for an empty text, and an empty SHORTCUT is accepted, so the load still succeeds.
    EXPECT_EQ(s.SHORTCUT, "");

    writeSettings(settingsText(completeFile(), {{"BMPFOLDER", "#"}}));
    ASSERT_TRUE(load()) << badKey;
    EXPECT_EQ(s.BMPFOLDER, "");
    // With an empty name only the joining slash is left, which makes the program folder itself the
    // photo folder.
    EXPECT_EQ(s.photoFolderPath, folder.path + "/");
}

// SMOOTH is on exactly when its value is 1, like the other switches; files written on
// Windows never have the key and keep the nearest texel.
TEST_F(LoadSettingsTest, SmoothIsOnExactlyWhenOne) {
    // The value is read as a whole number before it is compared with 1: "1.9" loses its fraction
    // and "01" its zero, so both switch it on. "2" and "-1" are not 1 and leave it off, so the
    // rule is not "anything but zero".
    const std::pair<std::optional<std::string>, int32_t> cases[] = {
        {std::nullopt, 0}, {"0", 0},  {"1", 1}, {" 1", 1}, {"1.9", 1}, {"01", 1},
        {"2", 0},          {"-1", 0}, {"#", 0}, {"on", 0}, {"", 0},    {"-9999", 0}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.value_or("(absent)"));
        writeSettings(settingsText(completeFile(), {{"SMOOTH", text}}));
        // Neither expected result is -1, so a load that left the member alone could not pass on
        // the value of the case before.
        s.SMOOTH = -1;
        ASSERT_TRUE(load()) << badKey;
        EXPECT_EQ(s.SMOOTH, expected);
    }
}

TEST_F(LoadSettingsTest, KeysOutsideTheCheckedOnesMayBeAbsent) {
    // The marker and the keys that are refused when absent or unusable, each with a usable value.
    // The text keys and CACHEMB have checks too but may be missing, so they are left out.
    Overrides kept = {{"NORVI", "1"},     {"KEISUU", "60000"}, {"TIME1", "5"},
                      {"TIME2", "30"},    {"BMPWIDTH", "256"}, {"BMPHEIGHT", "128"},
                      {"ALPHAX", "0"},    {"ALPHAY", "0"},     {"yoko", "1"},
                      {"tate", "1"},      {"w", "0.6"},        {"v", "0.25"},
                      {"LOOPMS", "5000"}, {"L", "6"}};
    // With no listed keys, settingsText appends each override after the section line, so the file
    // holds just these keys.
    writeSettings(settingsText({}, kept));
    ASSERT_TRUE(load()) << badKey;
    // An absent number reads as -9999, in whole-number and float members alike, and an absent text
    // as empty. Code that uses these members must expect that value.
    EXPECT_EQ(s.RANDOMDISP, -9999);
    EXPECT_EQ(s.ANIMATEINTERVAL, -9999);
    EXPECT_EQ(s.F3DIALOG, -9999);
    EXPECT_EQ(s.F1LEFT, -9999);
    EXPECT_EQ(s.N, -9999);
    EXPECT_FLOAT_EQ(s.KAKUDO, -9999.0f);
    EXPECT_FLOAT_EQ(s.DX, -9999.0f);
    EXPECT_FLOAT_EQ(s.p[0].x, -9999.0f);
    EXPECT_FLOAT_EQ(s.q[3].z, -9999.0f);
    EXPECT_EQ(s.SHORTCUT, "");
    EXPECT_EQ(s.BMPFOLDER, "");
    EXPECT_EQ(s.photoFolderPath, folder.path + "/");
    EXPECT_FLOAT_EQ(fps, -9999.0f);
    EXPECT_EQ(d.FPS, -9999);
    EXPECT_EQ(d.N, -9999);
    EXPECT_EQ(d.F3DIALOG, -9999);
    EXPECT_EQ(d.KEYCHECK, -9999);
    // L is in the file, so the dialog gets its real value next to the -9999 of the absent keys.
    EXPECT_EQ(d.L, 6);
}

TEST_F(LoadSettingsTest, ShippedFileLoads) {
    // NORVI_DIST_DIR must be defined as a string literal, since it is joined to the file name at
    // compile time. copy_file throws if the source is missing, which fails the test.
    std::filesystem::copy_file(NORVI_DIST_DIR "/Settei.ini", folder.file("Settei.ini"));
    ASSERT_TRUE(load()) << badKey;
    EXPECT_EQ(badKey, "");
    EXPECT_EQ(s.SMOOTH, 1) << "the program's own file draws the photos smoothly";
}

TEST_F(LoadSettingsTest, ProgramsCallFillsTheSharedDialogValues) {
    writeSettings(settingsText(completeFile(), {{"L", "12"}, {"FPS", "40"}}));
    // The shared values outlive a single test, so they are reset first. Otherwise numbers left by
    // an earlier load could pass for this one's.
    dialogValues = DialogValues{};
    // The overload without a DialogValues argument writes to the global dialogValues. The
    // fixture's load() passes its own d instead.
    ASSERT_TRUE(loadSettings(s, fps, badKey));
    EXPECT_EQ(dialogValues.L, 12);
    EXPECT_EQ(dialogValues.FPS, 40);
    EXPECT_EQ(dialogValues.TIME2, 10);
}

// HOME as a case sets it, and back afterwards.
class ScopedHome {
public:
    // A null home removes the variable, which is different from setting it to an empty string.
    explicit ScopedHome(const char* home) {
        // The old value is copied into a string because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* before = std::getenv("HOME"))
            before_ = before;
        if (home)
            ::setenv("HOME", home, 1);
        else
            ::unsetenv("HOME");
    }
    ~ScopedHome() {
        if (before_)
            ::setenv("HOME", before_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    // A copy would put HOME back a second time, possibly in the middle of another case.
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    // nullopt means HOME was not set at all, so the destructor unsets it again.
    std::optional<std::string> before_;
};

// MOREFOLDERS adds folders to a library; the program's own folder ignores the key, so every
// Windows-made file (without it) loads as before.
TEST_F(LoadSettingsTest, MoreFoldersJoinALibraryOnly) {
    struct Case {
        const char* what;
        const char* home;
        std::string bmpFolder;
        std::optional<std::string> moreFolders; // nullopt: no such key
        std::string badKey;                     // empty: the file loads
        // In the expected order: BMPFOLDER first, then the parts of MOREFOLDERS as written. Empty
        // for a refused file and for a plain BMPFOLDER.
        std::vector<std::string> roots;
    };
    // 1 + 126 = 127 bytes, the most the reader keeps of a text value. One more "m" makes 128,
    // which is refused.
    const std::string longest = "/" + std::string(126, 'm');
    // In "each folder once", "/srv/photos/" equals BMPFOLDER once its slash is dropped, "/mnt/a//"
    // equals "/mnt/a", and "~/x" expands to the "/home/u/x" that follows, so five parts add only
    // two roots. One unusable part refuses the whole key, as "/mnt/a;photos" shows. The last case
    // is both relative and too long, yet loads because BMPFOLDER is no library.
    const Case cases[] = {
        {"absent", "/home/u", "/srv/photos", std::nullopt, "", {"/srv/photos"}},
        {"empty", "/home/u", "/srv/photos", "", "", {"/srv/photos"}},
        {"two folders",
         "/home/u",
         "/srv/photos",
         "/mnt/a;~/Pictures",
         "",
         {"/srv/photos", "/mnt/a", "/home/u/Pictures"}},
        {"home folders",
         "/home/u",
         "~/Pictures",
         "~;~/Old/2019",
         "",
         {"/home/u/Pictures", "/home/u", "/home/u/Old/2019"}},
        {"blanks and empty parts",
         "/home/u",
         "/srv/photos",
         " /mnt/a ; ;	~/b	;;",
         "",
         {"/srv/photos", "/mnt/a", "/home/u/b"}},
        {"blanks inside a name",
         "/home/u",
         "/srv/photos",
         "/mnt/my photos ",
         "",
         {"/srv/photos", "/mnt/my photos"}},
        {"each folder once",
         "/home/u",
         "/srv/photos",
         "/srv/photos/;/mnt/a;/mnt/a//;~/x;/home/u/x",
         "",
         {"/srv/photos", "/mnt/a", "/home/u/x"}},
        // "写真" in CP932.
        {"CP932",
         "/home/u",
         "/srv/photos",
         "/mnt/\x8e\xca\x90\x5e",
         "",
         {"/srv/photos", "/mnt/写真"}},
        {"exactly what the reader keeps",
         "/home/u",
         "/srv/photos",
         longest,
         "",
         {"/srv/photos", longest}},
        {"a relative part", "/home/u", "/srv/photos", "/mnt/a;photos", "MOREFOLDERS", {}},
        {"another user's home", "/home/u", "/srv/photos", "~other/x", "MOREFOLDERS", {}},
        {"a dot path", "/home/u", "/srv/photos", "./x", "MOREFOLDERS", {}},
        {"no home known", nullptr, "/srv/photos", "~/Pictures", "MOREFOLDERS", {}},
        {"longer than the reader keeps",
         "/home/u",
         "/srv/photos",
         longest + "m",
         "MOREFOLDERS",
         {}},
        {"a plain BMPFOLDER ignores the key", "/home/u", "photos", "/mnt/a", "", {}},
        {"even a broken one", "/home/u", "photos", "relative;" + longest, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // It needs a name: an unnamed temporary would restore HOME at the end of this statement,
        // before load() runs.
        const ScopedHome home(c.home);
        writeSettings(settingsText(completeFile(),
                                   {{"BMPFOLDER", c.bmpFolder}, {"MOREFOLDERS", c.moreFolders}}));
        // Fresh settings keep the roots of the case before from passing for this one's.
        s = AppSettings{};
        EXPECT_EQ(load(), c.badKey.empty());
        EXPECT_EQ(badKey, c.badKey);
        if (c.badKey.empty()) {
            EXPECT_EQ(s.libraryRoots, c.roots);
        }
    }
}

// A user may point the show at a folder they already keep; a relative name (what every
// Windows-made file holds) stays inside the program folder.
TEST(PhotoFolderPathTest, AbsoluteAndHomeFoldersStandRelativeOnesAreInTheProgramFolder) {
    struct Case {
        const char* bmpFolder;
        const char* home;
        const char* expected;
        bool library; // the user's folder, searched as a library
    };
    // Only "~" alone or followed by a slash means the home folder, so "~other/x" counts as a
    // relative name. With an empty home even "~/Pictures" does, and lands in the program folder.
    const Case cases[] = {
        {"bmp", "/home/u", "/opt/norvi/bmp", false},
        {"写真/旅行", "/home/u", "/opt/norvi/写真/旅行", false},
        {"", "/home/u", "/opt/norvi/", false},
        {"/home/u/Pictures/家族", "/home/u", "/home/u/Pictures/家族", true},
        {"~/Pictures", "/home/u", "/home/u/Pictures", true},
        {"~", "/home/u", "/home/u", true},
        {"~/Pictures", "", "/opt/norvi/~/Pictures", false}, // no home known
        {"~other/x", "/home/u", "/opt/norvi/~other/x", false},
        {"./bmp", "/home/u", "/opt/norvi/./bmp", false},
    };
    for (const Case& c : cases) {
        // Path and library flag come from separate functions that must agree: in each case,
        // library is true just where the path does not start from the program folder. Home is
        // passed in, so no environment variable has to be set.
        EXPECT_EQ(photoFolderPathFor("/opt/norvi", c.bmpFolder, c.home), c.expected) << c.bmpFolder;
        EXPECT_EQ(isLibraryFolder(c.bmpFolder, c.home), c.library) << c.bmpFolder;
    }
}

} // namespace
} // namespace loadtest
