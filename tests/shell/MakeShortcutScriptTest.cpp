// Runs dist/scripts/makeShortcut.sh for real in a temporary home.
#include "platform/LinuxPlatform.h"
#include "shell/ShortcutEntry.h"
#include "tests/shell/DesktopEntry.h"
#include "tests/shell/ScriptRunner.h"
#include "tests/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::string kName = "Norvi_5EDC6A5E-377E-41ed-A932-F66A7B883963.desktop";
const std::string kScript = std::string(NORVI_SCRIPTS_DIR) + "/makeShortcut.sh";

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::string> findProgram(const std::string& name) {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    std::string dir;
    while (std::getline(path, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0)
            return dir + "/" + name;
    return std::nullopt;
}

// Sets a variable for the test process (the platform's folder lookup reads them) and puts
// the old value back.
class EnvironmentGuard {
public:
    ~EnvironmentGuard() {
        for (const auto& [key, value] : saved_)
            value ? ::setenv(key.c_str(), value->c_str(), 1) : ::unsetenv(key.c_str());
    }
    void set(const std::string& key, const std::optional<std::string>& value) {
        if (!saved_.count(key)) {
            const char* old = std::getenv(key.c_str());
            saved_[key] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? ::setenv(key.c_str(), value->c_str(), 1) : ::unsetenv(key.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class MakeShortcutScript : public ::testing::Test {
protected:
    MakeShortcutScript() {
        fs::create_directories(home);
        fs::create_directories(programDir);
        testsupport::writeFile(programDir + "/norvi.png");
        environment["HOME"] = home;
        environment["PATH"] = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    }

    testsupport::ScriptRun make(const std::vector<std::string>& args) {
        return testsupport::runScript(kScript, args, programDir, environment);
    }
    testsupport::ScriptRun makeIn(const std::string& folder, const std::vector<std::string>& args) {
        return testsupport::runScript(kScript, args, folder, environment);
    }
    void setConfigHome(const std::optional<std::string>& value) {
        if (value)
            environment["XDG_CONFIG_HOME"] = *value;
        else
            environment.erase("XDG_CONFIG_HOME");
        variables.set("HOME", home);
        variables.set("XDG_CONFIG_HOME", value);
    }
    // Every path under the temporary root, to see what a run created.
    std::set<std::string> everything() const {
        std::set<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(root.path))
            paths.insert(entry.path().string());
        return paths;
    }
    // The program folder's name holds commands; none of them may have run.
    void expectNothingRun() const {
        for (const std::string& path : everything()) {
            const std::string name = fs::path(path).filename().string();
            EXPECT_TRUE(name != "pwned" && name != "pwned2") << path;
        }
    }
    std::set<std::string> namesIn(const std::string& folder) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    testsupport::TempFolder root;
    const std::string home = root / "home";
    // Everything a shell or a desktop entry could misread, and a trailing blank.
    const std::string programDir =
        root / "a b \"c\" 'd' $(touch pwned); `touch pwned2` \\n ${HOME} 100% ノルビ ";
    // The same without a percent sign, which the shortcut starts in another way.
    const std::string noPercentDir =
        root / "a b \"c\" 'd' $(touch pwned); `touch pwned2` \\n ${HOME} = ノルビ ";
    std::map<std::string, std::string> environment;
    EnvironmentGuard variables;
};

struct EntryCase {
    const char* label;
    std::string flag;
    bool autostart;
};

TEST_F(MakeShortcutScript, WritesAValidEntryThatStartsTheProgram) {
    const EntryCase cases[] = {{"autostart", "1", true}, {"desktop", "0", false}};
    setConfigHome(root / "config");
    fs::create_directories(noPercentDir);
    testsupport::writeFile(noPercentDir + "/norvi.png");
    const auto validator = findProgram("desktop-file-validate");
    ASSERT_TRUE(validator) << "desktop-file-validate (package desktop-file-utils) is not installed";
    for (const std::string& dir : {programDir, noPercentDir})
        for (const EntryCase& c : cases) {
            SCOPED_TRACE(std::string(c.label) + " for " + dir);
            const std::string folder = c.autostart ? root / "config/autostart" : home + "/Desktop";
            fs::remove_all(folder);
            const testsupport::ScriptRun run = makeIn(dir, {kName, "norvi", c.flag});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(namesIn(folder), std::set<std::string>{kName}); // no temporary file left
            const std::string path = folder + "/" + kName;

            auto keys = desktopentry::parse(readText(path));
            ASSERT_TRUE(keys) << readText(path);
            EXPECT_EQ((*keys)["Type"], "Application");
            EXPECT_EQ((*keys)["Name"], "ノルビ");
            EXPECT_EQ((*keys)["Terminal"], "false");
            auto exec = desktopentry::unescapeString((*keys)["Exec"]);
            ASSERT_TRUE(exec);
            // A path with a % is handed to the shell as its $0; the shell starts it unchanged.
            std::vector<std::string> started = {dir + "/norvi"};
            if (dir.find('%') != std::string::npos)
                started.insert(started.begin(), {"/bin/sh", "-c", "exec \"$0\""});
            EXPECT_EQ(desktopentry::execArguments(*exec), std::optional(started))
                << (*keys)["Exec"];
            // norvi knows the shortcut as its own by that very line.
            EXPECT_EQ((*keys)["Exec"], shortcutExecValue(dir + "/norvi"));
            EXPECT_TRUE(startsProgram(readText(path), dir + "/norvi"));
            EXPECT_EQ(desktopentry::unescapeString((*keys)["Path"]), dir);
            EXPECT_EQ(desktopentry::unescapeString((*keys)["Icon"]), dir + "/norvi.png");
            EXPECT_EQ(keys->count("X-GNOME-Autostart-enabled")
                          ? (*keys)["X-GNOME-Autostart-enabled"]
                          : "",
                      c.autostart ? "true" : "");
            const bool executable =
                (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
            EXPECT_EQ(executable, !c.autostart); // desktops launch only executable entries

            auto validated = testsupport::runProgram({*validator, path}, root.path, environment);
            EXPECT_EQ(validated.exitCode, 0) << validated.out << validated.err;
            EXPECT_EQ(validated.out + validated.err, "");
        }
    expectNothingRun();
}

TEST_F(MakeShortcutScript, EntryWithoutPictureHasNoIcon) {
    fs::remove(programDir + "/norvi.png");
    setConfigHome(root / "config");
    ASSERT_EQ(make({kName, "norvi", "1"}).exitCode, 0);
    auto keys = desktopentry::parse(readText(root / "config/autostart/" + kName));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->count("Icon"), 0u);
}

const std::string kPipe = "<a pipe>";

struct FolderCase {
    const char* label;
    std::optional<std::string> configHome; // relative to the temporary root; nullopt: unset
    std::string userDirs; // contents of user-dirs.dirs; "" for no file, kPipe for a pipe
};

// The program looks for and deletes the shortcut where its platform layer says; the
// script must put it exactly there, whatever the user's folder settings hold.
TEST_F(MakeShortcutScript, FoldersAgreeWithTheProgramsLookup) {
    const std::string absolute = root / "elsewhere";
    const FolderCase cases[] = {
        {"no user-dirs.dirs", "config", ""},
        {"home-relative desktop", "config", "XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n"},
        {"absolute desktop", "config", "XDG_DESKTOP_DIR=\"" + absolute + "\"\n"},
        {"desktop is home", "config", "XDG_DESKTOP_DIR=\"$HOME/\"\n"},
        {"first line wins", "config",
         "XDG_DESKTOP_DIR=\"$HOME/first\"\nXDG_DESKTOP_DIR=\"$HOME/second\"\n"},
        {"comments and other keys", "config",
         "# XDG_DESKTOP_DIR=\"$HOME/comment\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
         "XDG_DESKTOP_DIR=\"$HOME/wanted\"\n"},
        {"indented line", "config", "  XDG_DESKTOP_DIR=\"$HOME/indented\"\n"},
        {"relative value", "config", "XDG_DESKTOP_DIR=\"relative\"\n"},
        {"empty value", "config", "XDG_DESKTOP_DIR=\"\"\n"},
        {"unterminated value", "config", "XDG_DESKTOP_DIR=\"$HOME/open\n"},
        {"windows line ends", "config", "XDG_DESKTOP_DIR=\"$HOME/crlf\"\r\n"},
        {"config home unset", std::nullopt, "XDG_DESKTOP_DIR=\"$HOME/default config\"\n"},
        {"config home relative", "!relative", "XDG_DESKTOP_DIR=\"$HOME/ignored relative\"\n"},
        // Neither waits on a pipe in the file's place: both take the default desktop.
        {"a pipe for user-dirs.dirs", "config", kPipe},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(root / "config");
        fs::remove_all(home);
        fs::create_directories(home);
        std::optional<std::string> configHome;
        std::string configFolder = home + "/.config";
        if (c.configHome && c.configHome->front() == '!') {
            configHome = c.configHome->substr(1); // taken as unset by both
        } else if (c.configHome) {
            configHome = root / *c.configHome;
            configFolder = *configHome;
        }
        setConfigHome(configHome);
        if (c.userDirs == kPipe) {
            fs::create_directories(configFolder);
            ASSERT_EQ(::mkfifo((configFolder + "/user-dirs.dirs").c_str(), 0644), 0);
        } else if (!c.userDirs.empty()) {
            testsupport::writeFile(configFolder + "/user-dirs.dirs", c.userDirs);
        }

        for (auto folder : {platform::SpecialFolder::Startup, platform::SpecialFolder::Desktop}) {
            const std::string expected = platform::specialFolderFromEnvironment(folder);
            ASSERT_FALSE(expected.empty());
            const std::string flag = folder == platform::SpecialFolder::Startup ? "1" : "0";
            const testsupport::ScriptRun run = make({kName, "norvi", flag});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_TRUE(fs::is_regular_file(expected + "/" + kName)) << expected;
            fs::remove(expected + "/" + kName);
        }
    }
}

struct RefusalCase {
    const char* label;
    std::vector<std::string> args;
};

TEST_F(MakeShortcutScript, RefusesWhatWouldMisplaceTheShortcut) {
    const RefusalCase cases[] = {
        {"slash in name", {"../escape.desktop", "norvi", "0"}},
        {"folder-like name", {"autostart/x.desktop", "norvi", "1"}},
        {"empty name", {"", "norvi", "0"}},
        {"dot", {".", "norvi", "1"}},
        {"dot dot", {"..", "norvi", "1"}},
        {"four arguments", {"My", "Norvi.desktop", "norvi", "1"}},
        {"too few arguments", {kName, "norvi"}},
        {"unknown flag", {kName, "norvi", "2"}},
        {"empty program", {kName, "", "0"}},
    };
    setConfigHome(root / "config");
    const std::set<std::string> before = everything();
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        const testsupport::ScriptRun run = make(c.args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err, "");
        EXPECT_EQ(everything(), before);
    }
}

TEST_F(MakeShortcutScript, RefusesAProgramFolderWithAControlCharacter) {
    const std::string odd = root / "line\nbreak";
    fs::create_directories(odd);
    const std::set<std::string> before = everything();
    const testsupport::ScriptRun run =
        testsupport::runScript(kScript, {kName, "norvi", "0"}, odd, environment);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err, "");
    EXPECT_EQ(everything(), before);
}

TEST_F(MakeShortcutScript, ReplacesAnEarlierShortcutOfTheSameProgramWhole) {
    const std::string desktop = home + "/Desktop";
    const std::string path = desktop + "/" + kName;
    fs::remove(programDir + "/norvi.png");
    ASSERT_EQ(make({kName, "norvi", "0"}).exitCode, 0);
    testsupport::writeFile(programDir + "/norvi.png");
    ASSERT_EQ(make({kName, "norvi", "0"}).exitCode, 0);
    EXPECT_EQ(namesIn(desktop), std::set<std::string>{kName});
    auto keys = desktopentry::parse(readText(path));
    ASSERT_TRUE(keys);
    EXPECT_EQ(desktopentry::unescapeString((*keys)["Icon"]), programDir + "/norvi.png");

    // What the script wrote for a path with a % before it started such paths through the
    // shell is the program's too.
    std::string plainExec = (*keys)["Exec"];
    const std::string throughShell = R"(/bin/sh -c "exec \\"\\$0\\"" )";
    ASSERT_EQ(plainExec.rfind(throughShell, 0), 0u) << plainExec;
    plainExec.erase(0, throughShell.size());
    testsupport::writeFile(path, "[Desktop Entry]\nType=Application\nExec=" + plainExec + "\n");
    ASSERT_EQ(make({kName, "norvi", "0"}).exitCode, 0);
    EXPECT_EQ(readText(path).find("Type=Application\nExec=\""), std::string::npos);
    EXPECT_TRUE(startsProgram(readText(path), programDir + "/norvi"));
}

// Only a file that this script wrote for the same program file is replaced: a user's file
// under the shortcut's name (a desktop that is the home folder, a SHORTCUT of .bashrc)
// stays as it is, whatever it is.
TEST_F(MakeShortcutScript, LeavesWhatItDidNotWriteAndSaysSo) {
    const std::string desktop = home + "/Desktop";
    const std::string path = desktop + "/" + kName;
    const std::string moved = root / "moved";
    fs::create_directories(moved);
    const std::string userFile = root / "user.desktop";
    struct Case {
        const char* label;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"a user's file", [&] { testsupport::writeFile(path, "export PATH=$HOME/bin:$PATH\n"); }},
        {"another program's entry",
         [&] { testsupport::writeFile(path, "[Desktop Entry]\nExec=\"/usr/bin/xterm\"\n"); }},
        {"the shortcut of the program in another folder",
         [&] {
             ASSERT_EQ(makeIn(moved, {kName, "norvi", "0"}).exitCode, 0);
         }},
        {"a link to a user file that holds the very shortcut",
         [&] {
             ASSERT_EQ(make({kName, "norvi", "0"}).exitCode, 0);
             fs::rename(path, userFile);
             fs::create_symlink(userFile, path);
         }},
        {"a dangling link", [&] { fs::create_symlink(root / "gone", path); }},
        // Opened, it would keep the script waiting for a writer.
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a folder", [&] { testsupport::writeFile(path + "/inside"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(desktop);
        fs::remove_all(userFile);
        fs::create_directories(desktop);
        c.prepare();
        const auto before = testsupport::snapshot(root.path);
        const testsupport::ScriptRun run = make({kName, "norvi", "0"});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
        EXPECT_EQ(testsupport::snapshot(root.path), before);
    }
}

// The shortcut as GLib's launcher (GNOME's, and gio's) starts it: a stand-in program that
// tells how it was started. A % in the folder once made GLib refuse the whole entry.
TEST_F(MakeShortcutScript, GLibStartsTheProgramFromTheShortcut) {
    const auto gio = findProgram("gio");
    ASSERT_TRUE(gio) << "gio (package libglib2.0-bin) is not installed";
    setConfigHome(root / "config");
    const std::string told = home + "/started";
    const std::string folders[] = {
        root / "plain", root / "100% ノルビ", root / "a b \"c\" 'q' %% %s 50%",
        programDir,     noPercentDir,
    };
    for (const std::string& dir : folders) {
        SCOPED_TRACE(dir);
        fs::create_directories(dir);
        testsupport::writeFile(dir + "/norvi", "#!/bin/sh\nprintf '%s' \"$0\" >\"$HOME/t\"\n"
                                               "mv \"$HOME/t\" \"$HOME/started\"\n");
        fs::permissions(dir + "/norvi", fs::perms::owner_all);
        fs::remove(told);
        fs::remove(home + "/Desktop/" + kName); // another folder's, which would stay
        ASSERT_EQ(makeIn(dir, {kName, "norvi", "0"}).exitCode, 0);

        const auto launched = testsupport::runProgram({*gio, "launch", home + "/Desktop/" + kName},
                                                      home, environment);
        ASSERT_EQ(launched.exitCode, 0) << launched.err;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(told) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(fs::exists(told)) << "the program was not started";
        EXPECT_EQ(readText(told), dir + "/norvi");
    }
    expectNothingRun();
}

} // namespace
