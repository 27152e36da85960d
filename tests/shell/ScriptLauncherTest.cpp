#include "shell/ScriptLauncher.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestApplication.h"

#include <QTimer>

using platform::SpecialFolder;

namespace {

const std::string kName = "Norvi_5EDC6A5E-377E-41ed-A932-F66A7B883963.desktop";

class ScriptLauncherTest : public ShellFixture {
protected:
    ScriptLauncherTest() {
        fake().folders[SpecialFolder::Startup] = root / "autostart";
        fake().folders[SpecialFolder::Desktop] = root / "Desktop";
    }
    void addScript() { testsupport::writeFile(programDir + "/makeShortcut.sh"); }
    std::function<void(ShortcutCreateResult)> record() {
        return [this](ShortcutCreateResult result) { outcomes.push_back(result); };
    }
    std::vector<std::string> scriptCall(const std::string& name, const std::string& program,
                                        const std::string& flag) {
        return {"/bin/sh", "makeShortcut.sh", name, program, flag};
    }

    std::vector<ShortcutCreateResult> outcomes;
};

struct CreateCase {
    const char* label;
    SpecialFolder folder;
    std::string name;
    std::string runningFile;             // as the kernel names the running program
    std::vector<std::string> filesThere; // in the program folder
    std::string programFile;             // handed to the script
};

TEST_F(ScriptLauncherTest, CreateShortcutHandsEachPartToTheScriptWhole) {
    const CreateCase cases[] = {
        {"startup", SpecialFolder::Startup, kName, "norvi", {}, "norvi"},
        {"desktop", SpecialFolder::Desktop, kName, "norvi", {}, "norvi"},
        {"blank in name", SpecialFolder::Startup, "My Norvi.desktop", "norvi", {}, "norvi"},
        {"a leading blank in the name",
         SpecialFolder::Desktop,
         " x .desktop",
         "norvi",
         {},
         "norvi"},
        {"blank in program file", SpecialFolder::Desktop, kName, "norvi beta", {}, "norvi beta"},
        // Replaced while it ran: the kernel's name for it is no file.
        {"program file replaced",
         SpecialFolder::Desktop,
         kName,
         "norvi (deleted)",
         {"norvi"},
         "norvi"},
        {"a program file of that very name",
         SpecialFolder::Desktop,
         kName,
         "norvi (deleted)",
         {"norvi (deleted)"},
         "norvi (deleted)"},
    };
    addScript();
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& file : c.filesThere)
            testsupport::writeFile(programDir + "/" + file);
        fake().exePath = programDir + "/" + c.runningFile;
        fake().launchedArguments.clear();
        fake().launchedFrom.clear();
        outcomes.clear();
        std::filesystem::current_path("/");

        createShortcut(c.folder, c.name, record());
        const std::string flag = c.folder == SpecialFolder::Startup ? "1" : "0";
        EXPECT_EQ(fake().launchedArguments,
                  std::vector<std::vector<std::string>>{scriptCall(c.name, c.programFile, flag)});
        EXPECT_EQ(fake().launchedFrom, std::vector<std::string>{programDir});
        // Relative names go on resolving against the program folder afterwards.
        EXPECT_EQ(currentDirectory(), programDir);
        EXPECT_TRUE(outcomes.empty()); // the script has not ended yet
        for (const std::string& file : c.filesThere)
            std::filesystem::remove(programDir + "/" + file);
    }
    EXPECT_TRUE(fake().launched.empty()); // nothing went through a split command line
    EXPECT_TRUE(shown.texts.empty());
}

TEST_F(ScriptLauncherTest, TheOutcomeIsTheScriptsExitStatus) {
    struct Case {
        int exitCode;
        ShortcutCreateResult result;
    };
    const Case cases[] = {
        {0, ShortcutCreateResult::Made},     {1, ShortcutCreateResult::Failed},
        {2, ShortcutCreateResult::Failed},   {kShortcutNameTaken, ShortcutCreateResult::NameTaken},
        {127, ShortcutCreateResult::Failed}, {128 + 15, ShortcutCreateResult::Failed},
    };
    addScript();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        outcomes.clear();
        fake().watched.clear();
        createShortcut(SpecialFolder::Desktop, kName, record());
        ASSERT_EQ(fake().watched.size(), 1u);
        EXPECT_TRUE(outcomes.empty());
        fake().watched.back()(c.exitCode);
        EXPECT_EQ(outcomes, std::vector<ShortcutCreateResult>{c.result});
    }
    EXPECT_TRUE(shown.texts.empty());
}

TEST_F(ScriptLauncherTest, CreateShortcutFailsOtherFoldersSilently) {
    addScript();
    for (int id : {0, 5, 8, 15, 17}) {
        SCOPED_TRACE(id);
        outcomes.clear();
        createShortcut(static_cast<SpecialFolder>(id), kName, record());
        EXPECT_EQ(outcomes, std::vector<ShortcutCreateResult>{ShortcutCreateResult::Failed});
    }
    EXPECT_TRUE(fake().launchedArguments.empty());
    EXPECT_TRUE(shown.texts.empty());
}

TEST_F(ScriptLauncherTest, ANameHeldByAFileNorviDidNotWriteStartsNoScript) {
    addScript();
    const std::string path = root / ("Desktop/" + kName);
    testsupport::writeFile(path, "[Desktop Entry]\nExec=/usr/bin/xterm\n");
    createShortcut(SpecialFolder::Desktop, kName, record());
    EXPECT_EQ(outcomes, std::vector<ShortcutCreateResult>{ShortcutCreateResult::NameTaken});
    EXPECT_TRUE(fake().launchedArguments.empty());
    EXPECT_EQ(testsupport::readBytes(path), "[Desktop Entry]\nExec=/usr/bin/xterm\n");

    // Norvi's own earlier shortcut is the script's to replace.
    testsupport::writeFile(path, "[Desktop Entry]\nExec=\"" + programDir + "/norvi\"\n");
    outcomes.clear();
    createShortcut(SpecialFolder::Desktop, kName, record());
    EXPECT_EQ(fake().launchedArguments.size(), 1u);
    EXPECT_TRUE(outcomes.empty());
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
        fake().watched.clear();
        std::filesystem::current_path("/");

        bool ended = false;
        EXPECT_EQ(runShortcutScript(kName, "norvi", "1", [&ended](int) { ended = true; }),
                  c.result);
        if (c.result == ScriptRunResult::ScriptMissing) {
            EXPECT_EQ(currentDirectory(), "/"); // nothing was started, nothing moved
        }
        // Only a started script can end.
        EXPECT_EQ(fake().watched.size(), c.result == ScriptRunResult::Started ? 1u : 0u);
        EXPECT_FALSE(ended);

        fake().launchedArguments.clear();
        shown.texts.clear();
        outcomes.clear();
        createShortcut(SpecialFolder::Startup, kName, record());
        EXPECT_EQ(shown.texts, c.messages);
        EXPECT_EQ(fake().launchedArguments.size(), c.launches);
        const std::vector<ShortcutCreateResult> expected =
            c.result == ScriptRunResult::Started
                ? std::vector<ShortcutCreateResult>{}
                : std::vector<ShortcutCreateResult>{ShortcutCreateResult::Failed};
        EXPECT_EQ(outcomes, expected);
    }
}

TEST_F(ScriptLauncherTest, WaitingForTheScriptRunsTheEventLoopUntilItEnds) {
    testsupport::application();
    addScript();
    const auto never = [] { return false; };
    for (auto [exitCode, result] :
         {std::pair{0, ShortcutCreateResult::Made}, std::pair{1, ShortcutCreateResult::Failed},
          std::pair{3, ShortcutCreateResult::NameTaken}}) {
        SCOPED_TRACE(exitCode);
        fake().watched.clear();
        // The script ends only once the event loop runs.
        QTimer::singleShot(0, [this, code = exitCode] { fake().watched.at(0)(code); });
        EXPECT_EQ(createShortcutAndWait(SpecialFolder::Desktop, kName, never), result);
    }
    // No script, no wait.
    std::filesystem::remove(programDir + "/makeShortcut.sh");
    EXPECT_EQ(createShortcutAndWait(SpecialFolder::Desktop, kName, never),
              ShortcutCreateResult::Failed);
    EXPECT_EQ(shown.texts, std::vector<std::string>{"必要な sh ファイルがありません。"});
}

TEST_F(ScriptLauncherTest, WaitingGivesUpWhenTheProgramEnds) {
    testsupport::application();
    addScript();
    bool ending = false;
    QTimer::singleShot(0, [&ending] { ending = true; });
    EXPECT_EQ(createShortcutAndWait(SpecialFolder::Desktop, kName, [&ending] { return ending; }),
              ShortcutCreateResult::Failed);
    // The script ends later: nobody waits for it any more, and nothing breaks.
    ASSERT_EQ(fake().watched.size(), 1u);
    fake().watched.back()(0);
    EXPECT_TRUE(shown.texts.empty());
}

} // namespace
