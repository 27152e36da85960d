#include "shell/ScriptLauncher.h"
#include "tests/shell/ShellFixture.h"

using platform::SpecialFolder;

namespace {

const std::string kName = "Norvi_5EDC6A5E-377E-41ed-A932-F66A7B883963.desktop";

class ScriptLauncherTest : public ShellFixture {
protected:
    void addScript() { testsupport::writeFile(programDir + "/makeShortcut.sh"); }
};

struct CreateCase {
    const char* label;
    SpecialFolder folder;
    std::string name;
    std::string programFile;
    std::string commandLine;
};

TEST_F(ScriptLauncherTest, CreateShortcutStartsTheScriptInTheProgramFolder) {
    const CreateCase cases[] = {
        {"startup", SpecialFolder::Startup, kName, "norvi",
         "/bin/sh makeShortcut.sh " + kName + " norvi 1"},
        {"desktop", SpecialFolder::Desktop, kName, "norvi",
         "/bin/sh makeShortcut.sh " + kName + " norvi 0"},
        // Unquoted on purpose: the script receives such a name as two arguments.
        {"blank in name", SpecialFolder::Startup, "My Norvi.desktop", "norvi",
         "/bin/sh makeShortcut.sh My Norvi.desktop norvi 1"},
        {"blank in program file", SpecialFolder::Desktop, kName, "norvi beta",
         "/bin/sh makeShortcut.sh " + kName + " norvi beta 0"},
    };
    addScript();
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.label);
        fake().exePath = programDir + "/" + c.programFile;
        fake().launched.clear();
        fake().launchedFrom.clear();
        std::filesystem::current_path("/");

        EXPECT_TRUE(createShortcut(c.folder, c.name));
        EXPECT_EQ(fake().launched, std::vector<std::string>{c.commandLine});
        EXPECT_EQ(fake().launchedFrom, std::vector<std::string>{programDir});
        // Relative names go on resolving against the program folder afterwards.
        EXPECT_EQ(currentDirectory(), programDir);
    }
    EXPECT_TRUE(shown.texts.empty());
}

TEST_F(ScriptLauncherTest, CreateShortcutIgnoresOtherFoldersSilently) {
    addScript();
    for (int id : {0, 5, 8, 15, 17}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(createShortcut(static_cast<SpecialFolder>(id), kName));
    }
    EXPECT_TRUE(fake().launched.empty());
    EXPECT_TRUE(shown.texts.empty());
}

enum class Script { Present, Missing, Folder };

struct RunCase {
    const char* label;
    Script script;
    bool launchWorks;
    ScriptRunResult result;
    std::vector<std::string> messages; // shown by createShortcut
    size_t launches;                   // by createShortcut
};

TEST_F(ScriptLauncherTest, ScriptStartOutcomes) {
    const RunCase cases[] = {
        {"started", Script::Present, true, ScriptRunResult::Started, {}, 1},
        {"script missing",
         Script::Missing,
         true,
         ScriptRunResult::ScriptMissing,
         {"必要な sh ファイルがありません。"},
         0},
        {"a folder is no script",
         Script::Folder,
         true,
         ScriptRunResult::ScriptMissing,
         {"必要な sh ファイルがありません。"},
         0},
        {"start fails",
         Script::Present,
         false,
         ScriptRunResult::StartFailed,
         {"Exec()の実行を失敗しました。"},
         1},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(programDir + "/makeShortcut.sh");
        if (c.script == Script::Present)
            addScript();
        if (c.script == Script::Folder)
            std::filesystem::create_directories(programDir + "/makeShortcut.sh");
        fake().launchResult = c.launchWorks;
        std::filesystem::current_path("/");

        EXPECT_EQ(runShortcutScript(kName, "norvi", "1"), c.result);
        if (c.result == ScriptRunResult::ScriptMissing) {
            EXPECT_EQ(currentDirectory(), "/"); // nothing was started, nothing moved
        }

        fake().launched.clear();
        shown.texts.clear();
        EXPECT_EQ(createShortcut(SpecialFolder::Startup, kName),
                  c.result == ScriptRunResult::Started);
        EXPECT_EQ(shown.texts, c.messages);
        EXPECT_EQ(fake().launched.size(), c.launches);
    }
}

} // namespace
