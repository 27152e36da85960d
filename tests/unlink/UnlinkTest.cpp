#include "platform/FakePlatform.h"
#include "tests/settings/TestFiles.h"
#include "tests/shell/ShellTestSupport.h"
#include "unlink/TForm2.h"
#include "unlink/UnlinkShortcuts.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

using platform::SpecialFolder;

namespace {

const std::string kDesktopNone = "デスクトップにショートカットはありません。";
const std::string kDesktopDeleted = "デスクトップのショートカットを削除しました。";
const std::string kDesktopFailed = "デスクトップのショートカットの削除を失敗しました。";
const std::string kStartupNone = "スタートアップにショートカットはありません。";
const std::string kStartupDeleted = "スタートアップのショートカットを削除しました。";
const std::string kStartupFailed = "スタートアップのショートカットの削除を失敗しました。";

const std::string kDesktopLeft = "デスクトップのショートカットの名前のファイルは、ノルビの作った"
                                 "ショートカットと確認できないため、削除しませんでした：\n";
const std::string kStartupLeft = "スタートアップのショートカットの名前のファイルは、ノルビの作った"
                                 "ショートカットと確認できないため、削除しませんでした：\n";

// What lies under the built-in name in a folder, or that the folder is unknown.
enum class Slot {
    Unknown,
    Empty,
    Shortcut,    // written by the shortcut script for the norvi beside norvi-unlink
    Undeletable, // Norvi's shortcut in a folder that refuses the deletion
    UserFile,    // anything else: a file of the user's,
    OtherEntry,  // a desktop entry that starts another program,
    Link,        // a link to a file that holds Norvi's shortcut
};

// What the script writes for the program beside norvi-unlink (the fake's /opt/norvi).
const std::string kOwnShortcut = "[Desktop Entry]\nType=Application\nName=ノルビ\n"
                                 "Exec=\"/opt/norvi/norvi\"\nPath=/opt/norvi\n";

class UnlinkTest : public ::testing::Test {
protected:
    UnlinkTest() {
        for (auto& [folder, path] : folders) {
            std::filesystem::create_directories(path);
            platform.fake.folders[folder] = path;
            // Neither another name nor the Windows shortcut name is norvi-unlink's.
            testsupport::writeFile(path + "/other.desktop");
            testsupport::writeFile(path + "/Norvi_5EDC6A5E-377E-41ed-A932-F66A7B883963.lnk");
        }
    }

    std::string shortcut(SpecialFolder folder) {
        return folders[folder] + "/" + remover::kShortcutName;
    }
    void prepare(SpecialFolder folder, Slot slot) {
        std::filesystem::remove_all(shortcut(folder));
        if (slot == Slot::Unknown)
            platform.fake.folders.erase(folder);
        else
            platform.fake.folders[folder] = folders[folder];
        if (slot == Slot::Shortcut || slot == Slot::Undeletable)
            testsupport::writeFile(shortcut(folder), kOwnShortcut);
        if (slot == Slot::UserFile)
            testsupport::writeFile(shortcut(folder), "export X=1\n");
        if (slot == Slot::OtherEntry)
            testsupport::writeFile(shortcut(folder), "[Desktop Entry]\nExec=\"/usr/bin/xterm\"\n");
        if (slot == Slot::Link) {
            testsupport::writeFile(root / "user.desktop", kOwnShortcut);
            std::filesystem::create_symlink(root / "user.desktop", shortcut(folder));
        }
    }
    // A folder the test may no longer write to: root ignores its permissions unless told.
    void makeReadOnly(SpecialFolder folder) {
        std::filesystem::permissions(folders[folder], std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    }
    void makeWritable() {
        for (auto& [folder, path] : folders)
            std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
    }
    bool othersKept() {
        for (auto& [folder, path] : folders)
            if (!std::filesystem::exists(path + "/other.desktop") ||
                !std::filesystem::exists(path + "/Norvi_5EDC6A5E-377E-41ed-A932-F66A7B883963.lnk"))
                return false;
        return true;
    }

    testsupport::TempFolder root;
    std::map<SpecialFolder, std::string> folders = {{SpecialFolder::Desktop, root / "Desktop"},
                                                    {SpecialFolder::Startup, root / "autostart"}};
    platform::ScopedFakePlatform platform;
    testsupport::ShownMessages shown;
};

struct UnlinkCase {
    const char* label;
    Slot desktop;
    Slot startup;
    std::vector<std::string> messages;
};

TEST_F(UnlinkTest, OneMessagePerFolderDesktopFirst) {
    const UnlinkCase cases[] = {
        {"neither exists", Slot::Empty, Slot::Empty, {kDesktopNone, kStartupNone}},
        {"only startup", Slot::Empty, Slot::Shortcut, {kDesktopNone, kStartupDeleted}},
        {"only desktop", Slot::Shortcut, Slot::Empty, {kDesktopDeleted, kStartupNone}},
        {"both", Slot::Shortcut, Slot::Shortcut, {kDesktopDeleted, kStartupDeleted}},
        {"desktop unknown", Slot::Unknown, Slot::Shortcut, {kDesktopFailed, kStartupDeleted}},
        {"startup unknown", Slot::Shortcut, Slot::Unknown, {kDesktopDeleted, kStartupFailed}},
        {"desktop undeletable", Slot::Undeletable, Slot::Empty, {kDesktopFailed, kStartupNone}},
        {"startup undeletable", Slot::Empty, Slot::Undeletable, {kDesktopNone, kStartupFailed}},
        {"a user's file on the desktop",
         Slot::UserFile,
         Slot::Shortcut,
         {kDesktopLeft + shortcut(SpecialFolder::Desktop), kStartupDeleted}},
        {"another program's entry in autostart",
         Slot::Empty,
         Slot::OtherEntry,
         {kDesktopNone, kStartupLeft + shortcut(SpecialFolder::Startup)}},
        {"links in both",
         Slot::Link,
         Slot::Link,
         {kDesktopLeft + shortcut(SpecialFolder::Desktop),
          kStartupLeft + shortcut(SpecialFolder::Startup)}},
    };
    for (const UnlinkCase& c : cases) {
        SCOPED_TRACE(c.label);
        prepare(SpecialFolder::Desktop, c.desktop);
        prepare(SpecialFolder::Startup, c.startup);
        std::map<SpecialFolder, std::string> before;
        for (auto [folder, slot] : {std::pair{SpecialFolder::Desktop, c.desktop},
                                    std::pair{SpecialFolder::Startup, c.startup}}) {
            if (slot == Slot::Undeletable)
                makeReadOnly(folder);
            before[folder] = testsupport::readBytes(shortcut(folder));
        }
        shown.texts.clear();

        {
            testfiles::PermissionsEnforced enforced; // root, as in CI, too
            EXPECT_EQ(remover::unlinkShortcuts(), c.messages);
        }
        makeWritable();
        EXPECT_EQ(shown.texts, c.messages);
        for (auto [folder, slot] : {std::pair{SpecialFolder::Desktop, c.desktop},
                                    std::pair{SpecialFolder::Startup, c.startup}}) {
            // Only what could not be deleted and what is not Norvi's stays, as it was.
            const bool stays =
                slot != Slot::Unknown && slot != Slot::Empty && slot != Slot::Shortcut;
            EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(shortcut(folder))),
                      stays);
            if (stays) {
                EXPECT_EQ(testsupport::readBytes(shortcut(folder)), before[folder]);
            }
        }
        EXPECT_EQ(testsupport::readBytes(root / "user.desktop"),
                  c.desktop == Slot::Link || c.startup == Slot::Link ? kOwnShortcut : "");
        std::filesystem::remove(root / "user.desktop");
        EXPECT_TRUE(othersKept());
    }
}

TEST_F(UnlinkTest, SecondRunFindsNothing) {
    prepare(SpecialFolder::Desktop, Slot::Shortcut);
    prepare(SpecialFolder::Startup, Slot::Shortcut);
    EXPECT_EQ(remover::unlinkShortcuts(),
              (std::vector<std::string>{kDesktopDeleted, kStartupDeleted}));
    EXPECT_EQ(remover::unlinkShortcuts(), (std::vector<std::string>{kDesktopNone, kStartupNone}));
}

TEST_F(UnlinkTest, StartupIsTouchedOnlyAfterTheFirstMessage) {
    prepare(SpecialFolder::Desktop, Slot::Shortcut);
    prepare(SpecialFolder::Startup, Slot::Shortcut);
    std::vector<bool> startupThereAtMessage;
    shown.onShow = [&](const std::string&) {
        startupThereAtMessage.push_back(std::filesystem::exists(shortcut(SpecialFolder::Startup)));
    };
    remover::unlinkShortcuts();
    EXPECT_EQ(startupThereAtMessage, (std::vector<bool>{true, false}));
}

TEST_F(UnlinkTest, FormDoesTheWorkUnseenAndEndsTheLoop) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "norvi-unlink";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    prepare(SpecialFolder::Desktop, Slot::Shortcut);
    prepare(SpecialFolder::Startup, Slot::Empty);

    remover::TForm2 form;
    EXPECT_EQ(shown.texts, (std::vector<std::string>{kDesktopDeleted, kStartupNone}));
    EXPECT_EQ(form.windowTitle(), "Form2");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.size(), QSize(447, 202));

    // Only a guard against a hang: the posted quit ends the loop at its first turn.
    QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(shown.texts.size(), 2u); // nothing more happened in the loop
}

} // namespace
