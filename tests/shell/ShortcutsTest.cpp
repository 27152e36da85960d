#include "shell/Shortcuts.h"
#include "tests/settings/TestFiles.h"
#include "tests/shell/ShellFixture.h"

#include <sys/stat.h>
#include <unistd.h>

using platform::SpecialFolder;

namespace {

const std::string kName = "Norvi_5EDC6A5E-377E-41ed-A932-F66A7B883963.desktop";

class ShortcutsTest : public ShellFixture {
protected:
    ShortcutsTest() {
        for (auto& [folder, path] : folders) {
            std::filesystem::create_directories(path);
            fake().folders[folder] = path;
            testsupport::writeFile(path + "/other.desktop");
        }
    }
    bool neighbourKept(const std::string& folder) const {
        return std::filesystem::exists(folder + "/other.desktop");
    }

    std::map<SpecialFolder, std::string> folders = {
        {SpecialFolder::Startup, root / "autostart"},
        {SpecialFolder::Desktop, root / "デスクトップ"}};
};

enum class Entry { None, File, DanglingLink, EmptyFolder, FullFolder };

struct DeleteCase {
    const char* label;
    Entry entry;
    ShortcutDeleteResult first;
    ShortcutDeleteResult second;
};

TEST_F(ShortcutsTest, DeleteByWhatLiesUnderTheName) {
    const DeleteCase cases[] = {
        {"nothing", Entry::None, ShortcutDeleteResult::NotFound, ShortcutDeleteResult::NotFound},
        {"file", Entry::File, ShortcutDeleteResult::Deleted, ShortcutDeleteResult::NotFound},
        {"dangling link", Entry::DanglingLink, ShortcutDeleteResult::Deleted,
         ShortcutDeleteResult::NotFound},
        {"empty folder", Entry::EmptyFolder, ShortcutDeleteResult::DeleteFailed,
         ShortcutDeleteResult::DeleteFailed},
        {"folder with files", Entry::FullFolder, ShortcutDeleteResult::DeleteFailed,
         ShortcutDeleteResult::DeleteFailed},
    };
    for (const auto& [folder, folderPath] : folders) {
        for (const DeleteCase& c : cases) {
            SCOPED_TRACE(std::string(c.label) + " in " + folderPath);
            const std::string path = folderPath + "/" + kName;
            std::filesystem::remove_all(path);
            if (c.entry == Entry::File)
                testsupport::writeFile(path);
            if (c.entry == Entry::DanglingLink)
                std::filesystem::create_symlink(root / "gone", path);
            if (c.entry == Entry::EmptyFolder || c.entry == Entry::FullFolder)
                std::filesystem::create_directories(path);
            if (c.entry == Entry::FullFolder)
                testsupport::writeFile(path + "/inside");

            EXPECT_EQ(deleteShortcut(folder, kName), c.first);
            EXPECT_EQ(deleteShortcut(folder, kName), c.second);
            const bool refused = c.first == ShortcutDeleteResult::DeleteFailed;
            EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(path)), refused);
            EXPECT_TRUE(neighbourKept(folderPath));
        }
    }
    EXPECT_TRUE(shown.texts.empty());
}

TEST_F(ShortcutsTest, DeleteTouchesOnlyItsOwnFolder) {
    testsupport::writeFile(folders[SpecialFolder::Startup] + "/" + kName);
    testsupport::writeFile(folders[SpecialFolder::Desktop] + "/" + kName);
    EXPECT_EQ(deleteShortcut(SpecialFolder::Desktop, kName), ShortcutDeleteResult::Deleted);
    EXPECT_TRUE(std::filesystem::exists(folders[SpecialFolder::Startup] + "/" + kName));
}

TEST_F(ShortcutsTest, FileInReadOnlyFolderIsNotDeleted) {
    const std::string folderPath = folders[SpecialFolder::Desktop];
    testsupport::writeFile(folderPath + "/" + kName);
    ASSERT_EQ(::chmod(folderPath.c_str(), 0555), 0);
    {
        testfiles::PermissionsEnforced enforced; // root, as in CI, too
        // The folder must refuse a new file, or the deletion below could not fail.
        const std::string probe = folderPath + "/probe";
        ASSERT_NE(::mkdir(probe.c_str(), 0755), 0) << "the folder is writable after all";
        EXPECT_EQ(deleteShortcut(SpecialFolder::Desktop, kName),
                  ShortcutDeleteResult::DeleteFailed);
    }
    EXPECT_TRUE(std::filesystem::exists(folderPath + "/" + kName));
}

TEST_F(ShortcutsTest, UnknownFolder) {
    fake().folders.erase(SpecialFolder::Desktop);
    testsupport::writeFile(folders[SpecialFolder::Desktop] + "/" + kName);
    EXPECT_EQ(deleteShortcut(SpecialFolder::Desktop, kName), ShortcutDeleteResult::FolderUnknown);
    EXPECT_EQ(shortcutPresence(SpecialFolder::Desktop, kName), ShortcutPresence::PresenceUnknown);
    EXPECT_TRUE(std::filesystem::exists(folders[SpecialFolder::Desktop] + "/" + kName));
    // The other folder still answers.
    EXPECT_EQ(shortcutPresence(SpecialFolder::Startup, kName), ShortcutPresence::Absent);
}

struct PresenceCase {
    const char* label;
    std::string existing; // "" for none
    ShortcutPresence result;
};

TEST_F(ShortcutsTest, PresenceLooksForTheExactName) {
    const PresenceCase cases[] = {
        {"none", "", ShortcutPresence::Absent},
        {"the shortcut", kName, ShortcutPresence::Present},
        {"other case", "norvi_5edc6a5e-377e-41ed-a932-f66a7b883963.desktop",
         ShortcutPresence::Absent},
        {"windows name", "Norvi_5EDC6A5E-377E-41ed-A932-F66A7B883963.lnk",
         ShortcutPresence::Absent},
    };
    for (const auto& [folder, folderPath] : folders) {
        for (const PresenceCase& c : cases) {
            SCOPED_TRACE(std::string(c.label) + " in " + folderPath);
            if (!c.existing.empty())
                testsupport::writeFile(folderPath + "/" + c.existing);
            EXPECT_EQ(shortcutPresence(folder, kName), c.result);
            if (!c.existing.empty())
                std::filesystem::remove(folderPath + "/" + c.existing);
        }
    }
}

TEST_F(ShortcutsTest, NamesThatAreNoFileNamesFindNothingAndDeleteNothing) {
    const std::string outside = root / "outside.desktop";
    testsupport::writeFile(outside);
    for (const std::string name : {"", ".", "..", "../outside.desktop", "sub/x.desktop"}) {
        SCOPED_TRACE(name);
        for (auto& [folder, path] : folders) {
            testsupport::writeFile(path + "/sub/x.desktop");
            EXPECT_EQ(shortcutPresence(folder, name), ShortcutPresence::Absent);
            EXPECT_EQ(deleteShortcut(folder, name), ShortcutDeleteResult::NotFound);
            EXPECT_TRUE(std::filesystem::exists(path + "/sub/x.desktop"));
            EXPECT_TRUE(neighbourKept(path));
        }
    }
    EXPECT_TRUE(std::filesystem::exists(outside));
}

} // namespace
