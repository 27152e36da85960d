// The two shortcut check items: what their ticks show, what a click does and says.
#include "shell/ScriptLauncher.h"
#include "shell/TrayMenuRules.h"
#include "tests/shell/ShellFixture.h"

using platform::SpecialFolder;

namespace {

const std::string kName = "Norvi_5EDC6A5E-377E-41ed-A932-F66A7B883963.desktop";
const std::string kCreated = "ショートカットを作成しました。";
const std::string kCreateFailed = "ショートカットの作成を失敗しました。";
const std::string kDeleted = "ショートカットを削除しました。";
const std::string kDeleteFailed = "ショートカットの削除を失敗しました。";

class TrayMenuRulesTest : public ShellFixture {
protected:
    TrayMenuRulesTest() {
        std::filesystem::create_directories(desktop);
        fake().folders[SpecialFolder::Desktop] = desktop;
        testsupport::writeFile(programDir + "/makeShortcut.sh");
    }
    // The desktop item, with its tick and setting recorded.
    ShortcutItem item(bool showDeleteCode = true) {
        return {SpecialFolder::Desktop, &setting, [this](bool t) { ticks.push_back(t); },
                showDeleteCode};
    }
    std::string ownShortcut() const {
        return "[Desktop Entry]\nType=Application\nExec=\"" + programDir + "/norvi\"\n";
    }

    const std::string desktop = root / "Desktop";
    const std::string path = desktop + "/" + kName;
    int32_t setting = -1;
    std::vector<bool> ticks;
};

struct CreateCase {
    const char* label;
    int exitCode;
    std::vector<std::string> messages;
    bool ticked;
};

TEST_F(TrayMenuRulesTest, CreationIsReportedFromTheScriptsExitStatus) {
    const CreateCase cases[] = {
        {"made", 0, {kCreated}, true},
        {"script failed", 2, {kCreateFailed}, false},
        {"script killed", 128 + 9, {kCreateFailed}, false},
        {"name taken when the script looked",
         kShortcutNameTaken,
         {kCreateFailed +
          "\n同じ名前のファイルがノルビの作ったショートカットと確認できないため、"
          "置き換えませんでした：\n" +
          path},
         false},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.label);
        fake().watched.clear();
        shown.texts.clear();
        ticks.clear();
        setting = -1;

        toggleShortcutItem(false, item(), kName);
        // Until the script has ended: no tick, the setting as it was, nothing said.
        EXPECT_EQ(ticks, std::vector<bool>{false});
        EXPECT_EQ(setting, -1);
        EXPECT_TRUE(shown.texts.empty());
        ASSERT_EQ(fake().watched.size(), 1u);

        fake().watched.back()(c.exitCode);
        EXPECT_EQ(shown.texts, c.messages);
        EXPECT_EQ(ticks, (std::vector<bool>{false, c.ticked}));
        EXPECT_EQ(setting, c.ticked ? 1 : 0);
    }
}

TEST_F(TrayMenuRulesTest, AFileNorviDidNotWriteIsNeitherTickedNorReplaced) {
    const std::string foreign = "[Desktop Entry]\nExec=/usr/bin/xterm\n";
    testsupport::writeFile(path, foreign);
    setting = 1;
    EXPECT_EQ(tickFromPresence(SpecialFolder::Desktop, kName, setting), false);
    EXPECT_EQ(setting, 0);

    toggleShortcutItem(false, item(), kName);
    EXPECT_TRUE(fake().launchedArguments.empty());
    EXPECT_EQ(shown.texts,
              std::vector<std::string>{kCreateFailed +
                                       "\n同じ名前のファイルがノルビの作ったショートカットと確認"
                                       "できないため、置き換えませんでした：\n" +
                                       path});
    EXPECT_EQ(ticks, (std::vector<bool>{false, false}));
    EXPECT_EQ(testsupport::readBytes(path), foreign);
}

struct DeleteCase {
    const char* label;
    std::string contents; // "" for no file
    bool showDeleteCode;
    std::vector<std::string> messages;
    int32_t setting; // afterwards, from 1
    bool stays;
};

TEST_F(TrayMenuRulesTest, DeletionTakesOnlyNorvisShortcut) {
    const std::string leftAlone =
        kDeleteFailed + "\nノルビの作ったショートカットと確認できないため、削除しませんでした：\n";
    const DeleteCase cases[] = {
        {"Norvi's shortcut", ownShortcut(), true, {kDeleted}, 0, false},
        {"a user's file, with the code", "export X=1\n", true, {"4", leftAlone + path}, 1, true},
        {"a user's file", "export X=1\n", false, {leftAlone + path}, 1, true},
        {"gone meanwhile", "", true, {"1", kDeleteFailed}, 1, false},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(path);
        if (!c.contents.empty())
            testsupport::writeFile(path, c.contents);
        shown.texts.clear();
        ticks.clear();
        setting = 1;

        toggleShortcutItem(true, item(c.showDeleteCode), kName);
        EXPECT_EQ(shown.texts, c.messages);
        EXPECT_EQ(ticks, std::vector<bool>{false});
        EXPECT_EQ(setting, c.setting);
        EXPECT_EQ(std::filesystem::exists(path), c.stays);
        if (c.stays) {
            EXPECT_EQ(testsupport::readBytes(path), c.contents);
        }
    }
    EXPECT_TRUE(fake().launchedArguments.empty());
}

TEST_F(TrayMenuRulesTest, TickFollowsNorvisShortcut) {
    testsupport::writeFile(path, ownShortcut());
    setting = 0;
    EXPECT_EQ(tickFromPresence(SpecialFolder::Desktop, kName, setting), true);
    EXPECT_EQ(setting, 1);
    std::filesystem::remove(path);
    EXPECT_EQ(tickFromPresence(SpecialFolder::Desktop, kName, setting), false);
    EXPECT_EQ(setting, 0);
    setting = 5;
    EXPECT_EQ(tickFromPresence(SpecialFolder::Startup, kName, setting), std::nullopt);
    EXPECT_EQ(setting, 5);
}

} // namespace
