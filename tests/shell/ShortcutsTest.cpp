#include "shell/Shortcuts.h"
#include "tests/settings/TestFiles.h"
#include "tests/shell/ShellFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::SpecialFolder;

namespace {

const std::string kName = "Norvi_5EDC6A5E-377E-41ed-A932-F66A7B883963.desktop";

// What the shortcut script writes for a program file whose path needs no escapes.
std::string shortcutFor(const std::string& program) {
    return "[Desktop Entry]\nType=Application\nName=ノルビ\nExec=\"" + program +
           "\"\nTerminal=false\n";
}

class ShortcutsTest : public ShellFixture {
protected:
    ShortcutsTest() {
        for (auto& [folder, path] : folders) {
            std::filesystem::create_directories(path);
            fake().folders[folder] = path;
            testsupport::writeFile(path + "/other.desktop", shortcutFor(program));
        }
    }
    bool neighbourKept(const std::string& folder) const {
        return testsupport::readBytes(folder + "/other.desktop") == shortcutFor(program);
    }

    const std::string program = programDir + "/norvi";
    std::map<SpecialFolder, std::string> folders = {
        {SpecialFolder::Startup, root / "autostart"},
        {SpecialFolder::Desktop, root / "デスクトップ"}};
};

// What lies under the shortcut's name.
enum class Entry {
    None,
    Shortcut,       // Norvi's own, for this program file
    ForeignFile,    // a file of the user's, such as ~/.bashrc
    OtherProgram,   // a desktop entry that starts something else
    OtherFolder,    // a shortcut of Norvi for the program in another folder
    LinkToShortcut, // a link to a user file that holds Norvi's shortcut
    DanglingLink,   // a link to nothing
    Fifo,           // opening it would wait for a writer
    EmptyFolder,
    FullFolder,
};

void make(Entry entry, const std::string& path, const std::string& program,
          const std::string& elsewhere) {
    switch (entry) {
    case Entry::None:
        break;
    case Entry::Shortcut:
        testsupport::writeFile(path, shortcutFor(program));
        break;
    case Entry::ForeignFile:
        testsupport::writeFile(path, "export PATH=$HOME/bin:$PATH\n");
        break;
    case Entry::OtherProgram:
        testsupport::writeFile(path, shortcutFor("/usr/bin/xterm"));
        break;
    case Entry::OtherFolder:
        testsupport::writeFile(path, shortcutFor(elsewhere + "/norvi"));
        break;
    case Entry::LinkToShortcut:
        testsupport::writeFile(elsewhere + "/user.desktop", shortcutFor(program));
        std::filesystem::create_symlink(elsewhere + "/user.desktop", path);
        break;
    case Entry::DanglingLink:
        std::filesystem::create_symlink(elsewhere + "/gone", path);
        break;
    case Entry::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Entry::EmptyFolder:
        std::filesystem::create_directories(path);
        break;
    case Entry::FullFolder:
        testsupport::writeFile(path + "/inside", shortcutFor(program));
        break;
    }
}

struct DeleteCase {
    const char* label;
    Entry entry;
    ShortcutDeleteResult first;
    ShortcutDeleteResult second;
};

TEST_F(ShortcutsTest, DeletesOnlyNorvisOwnShortcut) {
    const DeleteCase cases[] = {
        {"nothing", Entry::None, ShortcutDeleteResult::NotFound, ShortcutDeleteResult::NotFound},
        {"Norvi's shortcut", Entry::Shortcut, ShortcutDeleteResult::Deleted,
         ShortcutDeleteResult::NotFound},
        {"a user's file", Entry::ForeignFile, ShortcutDeleteResult::NotNorvis,
         ShortcutDeleteResult::NotNorvis},
        {"another program's entry", Entry::OtherProgram, ShortcutDeleteResult::NotNorvis,
         ShortcutDeleteResult::NotNorvis},
        {"the shortcut of another folder's norvi", Entry::OtherFolder,
         ShortcutDeleteResult::NotNorvis, ShortcutDeleteResult::NotNorvis},
        {"a link to a user file", Entry::LinkToShortcut, ShortcutDeleteResult::NotNorvis,
         ShortcutDeleteResult::NotNorvis},
        {"a dangling link", Entry::DanglingLink, ShortcutDeleteResult::NotNorvis,
         ShortcutDeleteResult::NotNorvis},
        {"a pipe", Entry::Fifo, ShortcutDeleteResult::NotNorvis, ShortcutDeleteResult::NotNorvis},
        {"empty folder", Entry::EmptyFolder, ShortcutDeleteResult::NotNorvis,
         ShortcutDeleteResult::NotNorvis},
        {"folder with files", Entry::FullFolder, ShortcutDeleteResult::NotNorvis,
         ShortcutDeleteResult::NotNorvis},
    };
    const std::string elsewhere = root / "elsewhere";
    for (const auto& [folder, folderPath] : folders) {
        for (const DeleteCase& c : cases) {
            SCOPED_TRACE(std::string(c.label) + " in " + folderPath);
            const std::string path = folderPath + "/" + kName;
            std::filesystem::remove_all(path);
            std::filesystem::remove_all(elsewhere);
            std::filesystem::create_directories(elsewhere);
            make(c.entry, path, program, elsewhere);
            const auto before = testsupport::snapshot(root.path);

            EXPECT_EQ(deleteShortcut(folder, kName, program), c.first);
            EXPECT_EQ(deleteShortcut(folder, kName, program), c.second);
            auto after = testsupport::snapshot(root.path);
            if (c.first == ShortcutDeleteResult::Deleted) {
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
                after[path] = before.at(path);
            }
            // Nothing else changed: not what was left, nor what a link leads to.
            EXPECT_EQ(after, before);
            EXPECT_TRUE(neighbourKept(folderPath));
        }
    }
    EXPECT_TRUE(shown.texts.empty());
}

TEST_F(ShortcutsTest, DeleteTouchesOnlyItsOwnFolder) {
    testsupport::writeFile(folders[SpecialFolder::Startup] + "/" + kName, shortcutFor(program));
    testsupport::writeFile(folders[SpecialFolder::Desktop] + "/" + kName, shortcutFor(program));
    EXPECT_EQ(deleteShortcut(SpecialFolder::Desktop, kName, program),
              ShortcutDeleteResult::Deleted);
    EXPECT_TRUE(std::filesystem::exists(folders[SpecialFolder::Startup] + "/" + kName));
}

TEST_F(ShortcutsTest, FileInReadOnlyFolderIsNotDeleted) {
    const std::string folderPath = folders[SpecialFolder::Desktop];
    testsupport::writeFile(folderPath + "/" + kName, shortcutFor(program));
    ASSERT_EQ(::chmod(folderPath.c_str(), 0555), 0);
    {
        testfiles::PermissionsEnforced enforced; // root, as in CI, too
        // The folder must refuse a new file, or the deletion below could not fail.
        const std::string probe = folderPath + "/probe";
        ASSERT_NE(::mkdir(probe.c_str(), 0755), 0) << "the folder is writable after all";
        EXPECT_EQ(deleteShortcut(SpecialFolder::Desktop, kName, program),
                  ShortcutDeleteResult::DeleteFailed);
    }
    EXPECT_TRUE(std::filesystem::exists(folderPath + "/" + kName));
}

TEST_F(ShortcutsTest, AFileThatCannotBeReadIsNotKnownAsNorvisAndStays) {
    const std::string path = folders[SpecialFolder::Desktop] + "/" + kName;
    testsupport::writeFile(path, shortcutFor(program));
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    {
        testfiles::PermissionsEnforced enforced;
        const int probe = ::open(path.c_str(), O_RDONLY);
        if (probe >= 0)
            ::close(probe);
        ASSERT_LT(probe, 0) << "the file is readable after all";
        EXPECT_EQ(shortcutPresence(SpecialFolder::Desktop, kName, program),
                  ShortcutPresence::Foreign);
        EXPECT_EQ(deleteShortcut(SpecialFolder::Desktop, kName, program),
                  ShortcutDeleteResult::NotNorvis);
    }
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(ShortcutsTest, UnknownFolder) {
    fake().folders.erase(SpecialFolder::Desktop);
    testsupport::writeFile(folders[SpecialFolder::Desktop] + "/" + kName, shortcutFor(program));
    EXPECT_EQ(deleteShortcut(SpecialFolder::Desktop, kName, program),
              ShortcutDeleteResult::FolderUnknown);
    EXPECT_EQ(shortcutPresence(SpecialFolder::Desktop, kName, program),
              ShortcutPresence::PresenceUnknown);
    EXPECT_TRUE(std::filesystem::exists(folders[SpecialFolder::Desktop] + "/" + kName));
    // The other folder still answers.
    EXPECT_EQ(shortcutPresence(SpecialFolder::Startup, kName, program), ShortcutPresence::Absent);
}

struct PresenceCase {
    const char* label;
    std::string existing; // "" for none
    Entry entry;
    ShortcutPresence result;
};

TEST_F(ShortcutsTest, PresenceTellsNorvisShortcutUnderTheExactName) {
    const PresenceCase cases[] = {
        {"none", "", Entry::None, ShortcutPresence::Absent},
        {"the shortcut", kName, Entry::Shortcut, ShortcutPresence::Present},
        {"other case", "norvi_5edc6a5e-377e-41ed-a932-f66a7b883963.desktop", Entry::Shortcut,
         ShortcutPresence::Absent},
        {"windows name", "Norvi_5EDC6A5E-377E-41ed-A932-F66A7B883963.lnk", Entry::Shortcut,
         ShortcutPresence::Absent},
        {"a user's file", kName, Entry::ForeignFile, ShortcutPresence::Foreign},
        {"another program's entry", kName, Entry::OtherProgram, ShortcutPresence::Foreign},
        {"another folder's shortcut", kName, Entry::OtherFolder, ShortcutPresence::Foreign},
        {"a link to a user file", kName, Entry::LinkToShortcut, ShortcutPresence::Foreign},
        {"a dangling link", kName, Entry::DanglingLink, ShortcutPresence::Foreign},
        {"a pipe", kName, Entry::Fifo, ShortcutPresence::Foreign},
        {"a folder", kName, Entry::FullFolder, ShortcutPresence::Foreign},
    };
    const std::string elsewhere = root / "elsewhere";
    for (const auto& [folder, folderPath] : folders) {
        for (const PresenceCase& c : cases) {
            SCOPED_TRACE(std::string(c.label) + " in " + folderPath);
            std::filesystem::remove_all(elsewhere);
            std::filesystem::create_directories(elsewhere);
            const std::string path = folderPath + "/" + c.existing;
            if (!c.existing.empty())
                make(c.entry, path, program, elsewhere);
            EXPECT_EQ(shortcutPresence(folder, kName, program), c.result);
            if (!c.existing.empty())
                std::filesystem::remove_all(path);
        }
    }
}

TEST_F(ShortcutsTest, NamesThatAreNoFileNamesFindNothingAndDeleteNothing) {
    const std::string outside = root / "outside.desktop";
    testsupport::writeFile(outside, shortcutFor(program));
    for (const std::string name : {"", ".", "..", "../outside.desktop", "sub/x.desktop"}) {
        SCOPED_TRACE(name);
        for (auto& [folder, path] : folders) {
            testsupport::writeFile(path + "/sub/x.desktop", shortcutFor(program));
            EXPECT_EQ(shortcutPresence(folder, name, program), ShortcutPresence::Absent);
            EXPECT_EQ(deleteShortcut(folder, name, program), ShortcutDeleteResult::NotFound);
            EXPECT_TRUE(std::filesystem::exists(path + "/sub/x.desktop"));
            EXPECT_TRUE(neighbourKept(path));
        }
    }
    EXPECT_TRUE(std::filesystem::exists(outside));
}

} // namespace
