// Runs dist/scripts/openfile.sh and openblog.sh against stand-ins for xdg-open: one that
// prints its arguments, ones that fail, one that stays running.
#include "tests/shell/ScriptRunner.h"
#include "tests/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace {

const std::string kScripts = NORVI_SCRIPTS_DIR;

class OpenScripts : public ::testing::Test {
protected:
    OpenScripts() {
        std::filesystem::create_directories(programDir);
        // Each argument is printed on a line of its own, so the output shows whether a name
        // arrived whole: "My Notes.txt" gives one line, two separate arguments would give two.
        fakeXdgOpen("printf '%s\\n' \"$@\"");
        const char* path = std::getenv("PATH");
        // getenv returns null when PATH is unset, and null must not be appended to a string.
        environment["PATH"] = bin + ":" + (path ? path : "/usr/bin:/bin");
        environment["HOME"] = root.path;
    }

    // Puts an xdg-open that runs `body` first on PATH.
    void fakeXdgOpen(const std::string& body) {
        testsupport::writeFile(bin + "/xdg-open", "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    }

    testsupport::ScriptRun runShipped(const std::string& script,
                                      const std::vector<std::string>& args) {
        return testsupport::runScript(kScripts + "/" + script, args, programDir, environment);
    }

    // Has to stay above bin and programDir: members are initialized in order of declaration, and
    // both are built from it.
    testsupport::TempFolder root;
    const std::string bin = root / "bin";
    // The blank and the non-ASCII letters make a script that leaves the folder unquoted fail the
    // output comparisons.
    const std::string programDir = root / "ノルビ program";
    std::map<std::string, std::string> environment;
};

struct OpenCase {
    const char* label;
    std::vector<std::string> args;
    std::string opened; // relative to the program folder unless it starts with "/"
};

TEST_F(OpenScripts, OpenfileHandsTheFileToXdgOpen) {
    const OpenCase cases[] = {
        {"help page", {"Help/Help.htm"}, "Help/Help.htm"},
        {"settings file", {"Settei.ini"}, "Settei.ini"},
        // norvi splits its command line at blanks; the pieces are joined again.
        {"name with a blank", {"My", "Notes.txt"}, "My Notes.txt"},
        {"name like an option", {"--help"}, "--help"},
        {"absolute path", {"/etc/hosts"}, "/etc/hosts"},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.label);
        const testsupport::ScriptRun run =
            testsupport::runScript(kScripts + "/openfile.sh", c.args, programDir, environment);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Relative names must reach xdg-open as full paths, so "--help" arrives behind the program
        // folder and cannot be taken for an option. front() requires that opened is not empty.
        const std::string expected =
            c.opened.front() == '/' ? c.opened : programDir + "/" + c.opened;
        EXPECT_EQ(run.out, expected + "\n");
    }
}

TEST_F(OpenScripts, OpenblogOpensTheAboutPageInTheProgramFolder) {
    const testsupport::ScriptRun blog = runShipped("openblog.sh", {});
    EXPECT_EQ(blog.exitCode, 0) << blog.err;
    EXPECT_EQ(blog.out, programDir + "/Help/About.htm\n");
}

TEST_F(OpenScripts, MissingXdgOpenIsReported) {
    environment["PATH"] = root / "nothing here";
    const std::pair<const char*, std::vector<std::string>> scripts[] = {
        {"openfile.sh", {"Help/Help.htm"}}, {"openblog.sh", {}}};
    for (const auto& [script, args] : scripts) {
        SCOPED_TRACE(script);
        const testsupport::ScriptRun run =
            testsupport::runScript(kScripts + "/" + script, args, programDir, environment);
        EXPECT_EQ(run.exitCode, 127);
        EXPECT_NE(run.err.find("xdg-open"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// xdg-open's exit code says what failed: no such file, no program for it, opening failed.
TEST_F(OpenScripts, FailuresOfXdgOpenArePassedOn) {
    const std::pair<const char*, std::vector<std::string>> scripts[] = {
        {"openfile.sh", {"Help/Help.htm"}}, {"openblog.sh", {}}};
    for (int code : {1, 2, 3, 4, 5}) {
        fakeXdgOpen("echo \"no way to open $1\" >&2; exit " + std::to_string(code));
        for (const auto& [script, args] : scripts) {
            SCOPED_TRACE(std::string(script) + " with xdg-open failing with " +
                         std::to_string(code));
            const testsupport::ScriptRun failed = runShipped(script, args);
            EXPECT_EQ(failed.exitCode, code) << failed.err;
            EXPECT_NE(failed.err.find("no way to open"), std::string::npos) << failed.err;
        }
    }
}

TEST_F(OpenScripts, OpenblogWithoutOpenfileBesideIt) {
    const std::string lonely = root / "lonely";
    std::filesystem::create_directories(lonely);
    // Copied alone, the script has no openfile.sh next to it, and programDir holds none either.
    std::filesystem::copy_file(kScripts + "/openblog.sh", lonely + "/openblog.sh");
    const testsupport::ScriptRun blog =
        testsupport::runScript(lonely + "/openblog.sh", {}, programDir, environment);
    EXPECT_EQ(blog.exitCode, 66);
    EXPECT_NE(blog.err.find("openfile.sh"), std::string::npos) << blog.err;
    EXPECT_EQ(blog.out, "");
}

// Without a desktop it knows, xdg-open runs the application itself until it is closed;
// the script must not wait for that. The stand-in stays until the test ends it.
TEST_F(OpenScripts, AnApplicationThatStaysOpenIsNotWaitedFor) {
    const std::string pidFile = root / "opener.pid";
    fakeXdgOpen("exec >/dev/null 2>&1\necho $$ >'" + pidFile + "'\nexec sleep 120");
    const testsupport::ScriptRun opened = runShipped("openfile.sh", {"Help/Help.htm"});
    EXPECT_EQ(opened.exitCode, 0) << opened.err;
    std::ifstream pidText(pidFile);
    pid_t opener = 0;
    // Stops the test if no id could be read, because kill with 0 would address the test's own
    // process group.
    ASSERT_TRUE(pidText >> opener);
    // Signal 0 delivers nothing and just asks whether the process exists.
    EXPECT_EQ(::kill(opener, 0), 0) << "the application was waited for";
    ::kill(opener, SIGKILL);
}

TEST_F(OpenScripts, OpenfileWithoutAFileIsRefused) {
    const testsupport::ScriptRun run =
        testsupport::runScript(kScripts + "/openfile.sh", {}, programDir, environment);
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_NE(run.err, "");
    EXPECT_EQ(run.out, "");
}

} // namespace
