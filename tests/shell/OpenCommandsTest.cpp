/*
 * Drives openSettingsFile, openBlog and openHelp through table rows and checks the command line
 * handed to the launcher and the messages shown. The fixture's fake records launches, answers them
 * with launchResult and keeps the end callbacks in watched, while shown collects the messages. One
 * test covers everything up to the launch, another calls the kept callback with an exit code as if
 * the script had ended, and the last checks that a refused launch leaves no callback. The
 * recorders carry over from row to row, so the loops clear what they compare before each run.
 */
#include "settings/CIniFile.h"
#include "shell/OpenCommands.h"
#include "tests/shell/ShellFixture.h"

namespace {

enum class Command { Settings, Blog, Help };

const char* const kExecFailed = "Exec()コマンドの実行を失敗しました。";

// One starting situation and its outcome. An empty launched means the command must stop before it
// reaches the launcher. A filled one with launchWorks false means the launch was tried and
// refused, so a command line and a message are both expected.
struct OpenCase {
    const char* label;
    Command command;
    std::vector<std::string> files; // in the program folder
    bool launchWorks;
    std::vector<std::string> launched;
    std::vector<std::string> messages;
    std::string settingsName = "Settei.ini"; // file-name part of settingsFile.path
};

class OpenCommandsTest : public ShellFixture {
protected:
    // The path is saved before a test body changes it and put back in the destructor, which also
    // runs after a fatal assertion. Otherwise later tests in this process would inherit a path
    // into this test's program folder.
    OpenCommandsTest() : savedSettingsPath(settingsFile.path) {}
    ~OpenCommandsTest() override { settingsFile.path = savedSettingsPath; }

    void run(Command command) {
        switch (command) {
        case Command::Settings:
            openSettingsFile();
            break;
        case Command::Blog:
            openBlog();
            break;
        case Command::Help:
            openHelp();
            break;
        }
    }

    std::string savedSettingsPath;
};

TEST_F(OpenCommandsTest, MessagesAndCommandLines) {
    const std::vector<std::string> all = {"openfile.sh", "openblog.sh", "Settei.ini",
                                          "Help/Help.htm"};
    const OpenCase cases[] = {
        {"settings", Command::Settings, all, true, {"/bin/sh openfile.sh Settei.ini"}, {}},
        {"settings under another name",
         Command::Settings,
         {"openfile.sh", "Other.ini"},
         true,
         {"/bin/sh openfile.sh Other.ini"},
         {},
         "Other.ini"},
        {"settings without openfile.sh",
         Command::Settings,
         {"Settei.ini"},
         true,
         {},
         {"openfile.shファイルがありません。"}},
        {"settings without anything",
         Command::Settings,
         {},
         true,
         {},
         {"openfile.shファイルがありません。"}},
        {"settings file missing",
         Command::Settings,
         {"openfile.sh", "openblog.sh"},
         true,
         {},
         {"初期化ファイル(Settei.ini)がありません。"}},
        {"settings file never opened",
         Command::Settings,
         all,
         true,
         {},
         {"初期化ファイル(Settei.ini)がありません。"},
         ""},
        {"settings start fails",
         Command::Settings,
         all,
         false,
         {"/bin/sh openfile.sh Settei.ini"},
         {kExecFailed}},
        {"blog", Command::Blog, {"openblog.sh"}, true, {"/bin/sh openblog.sh"}, {}},
        {"blog without script",
         Command::Blog,
         {"openfile.sh", "Settei.ini"},
         true,
         {},
         {"openblog.shファイルがありません。"}},
        {"blog start fails", Command::Blog, all, false, {"/bin/sh openblog.sh"}, {kExecFailed}},
        {"help", Command::Help, all, true, {"/bin/sh openfile.sh Help/Help.htm"}, {}},
        // The shell reports the missing script itself.
        {"help without openfile.sh",
         Command::Help,
         {"Help/Help.htm"},
         true,
         {"/bin/sh openfile.sh Help/Help.htm"},
         {}},
        {"help page missing",
         Command::Help,
         {"openfile.sh", "Help/Other.htm"},
         true,
         {},
         {"ヘルプファイルがありません。"}},
        {"help start fails",
         Command::Help,
         all,
         false,
         {"/bin/sh openfile.sh Help/Help.htm"},
         {kExecFailed}},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row starts from an empty folder; an openfile.sh left by the row before would hide a
        // missing-file case.
        std::filesystem::remove_all(programDir);
        std::filesystem::create_directories(programDir);
        for (const std::string& file : c.files)
            testsupport::writeFile(programDir + "/" + file);
        // An empty name has to give an empty path, because joining it would yield the program
        // folder plus a slash, which is another situation. "Other.ini" gives a full path here, yet
        // the command line must carry the bare name.
        settingsFile.path = c.settingsName.empty() ? "" : programDir + "/" + c.settingsName;
        fake().launchResult = c.launchWorks;
        fake().launched.clear();
        fake().launchedFrom.clear();
        shown.texts.clear();
        // Begin outside the program folder, so that launchedFrom can match only if the command
        // itself moves there before launching.
        std::filesystem::current_path("/");

        run(c.command);
        EXPECT_EQ(fake().launched, c.launched);
        EXPECT_EQ(shown.texts, c.messages);
        // Rows that launch nothing have no folder to compare. The others expect exactly one entry.
        if (!c.launched.empty()) {
            EXPECT_EQ(fake().launchedFrom, std::vector<std::string>{programDir});
        }
    }
}

struct EndCase {
    const char* label;
    Command command;
    int exitCode;
    std::vector<std::string> messages;
    bool removeOpenfile = false; // openfile.sh gone by the time the script ends
};

// A started script that fails is reported once it has ended, in one notice; one that
// succeeds says nothing.
TEST_F(OpenCommandsTest, AFailedScriptIsReportedWhenItEnds) {
    const char* const kNoXdgOpen =
        "xdg-open が見つかりません（xdg-utils をインストールしてください）。";
    // Code 2 occurs twice: with openfile.sh still in place the message names the target file, with
    // it gone the message names the script. 128 + 9 is the usual code for a process ended by
    // signal 9, hence 137 in the text.
    const EndCase cases[] = {
        {"help opened", Command::Help, 0, {}},
        {"settings opened", Command::Settings, 0, {}},
        {"blog opened", Command::Blog, 0, {}},
        {"help without xdg-open", Command::Help, 127, {kNoXdgOpen}},
        {"blog without xdg-open", Command::Blog, 127, {kNoXdgOpen}},
        {"help without a program for it",
         Command::Help,
         3,
         {"開くためのプログラムがありません：Help/Help.htm"}},
        {"settings file gone meanwhile",
         Command::Settings,
         2,
         {"開くファイルがありません：Settei.ini"}},
        {"blog page failed to open",
         Command::Blog,
         4,
         {"開くことができませんでした：openblog.sh で開くページ"}},
        {"blog without openfile.sh",
         Command::Blog,
         66,
         {"必要な sh ファイルがありません。（openfile.sh）"}},
        {"help with openfile.sh missing",
         Command::Help,
         2,
         {"openfile.shファイルがありません。"},
         true},
        {"settings script killed",
         Command::Settings,
         128 + 9,
         {"openfile.shの実行を失敗しました（終了コード 137）。"}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(programDir);
        for (const char* file : {"openfile.sh", "openblog.sh", "Settei.ini", "Help/Help.htm"})
            testsupport::writeFile(programDir + "/" + file);
        settingsFile.path = programDir + "/Settei.ini";
        fake().watched.clear();
        shown.texts.clear();

        run(c.command);
        // Fatal on purpose of the call below: front() on an empty container is undefined
        // behaviour.
        ASSERT_EQ(fake().watched.size(), 1u);
        EXPECT_EQ(shown.texts, std::vector<std::string>{}) << "reported before the end";
        // The removal comes after the launch and before the callback, so openfile.sh is missing
        // only when the exit code is turned into a message. The row therefore passes only if its
        // presence is looked up at the end.
        if (c.removeOpenfile)
            std::filesystem::remove(programDir + "/openfile.sh");
        fake().watched.front()(c.exitCode);
        EXPECT_EQ(shown.texts, c.messages);
    }
}

// A refused launch is reported at once. Were it watched as well, a second notice could follow for
// a script that never ran.
TEST_F(OpenCommandsTest, AScriptThatDidNotStartIsNotWatched) {
    for (const char* file : {"openblog.sh", "Help/Help.htm"})
        testsupport::writeFile(programDir + "/" + file);
    fake().launchResult = false;
    openBlog();
    openHelp();
    EXPECT_EQ(fake().watched.size(), 0u);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{kExecFailed, kExecFailed}));
}

} // namespace
