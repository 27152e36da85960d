// Runs dist/scripts/openfile.sh and openblog.sh against a stand-in for xdg-open that
// prints its arguments.
#include "tests/shell/ScriptRunner.h"
#include "tests/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

namespace {

const std::string kScripts = NORVI_SCRIPTS_DIR;

class OpenScripts : public ::testing::Test {
protected:
    OpenScripts() {
        std::filesystem::create_directories(programDir);
        testsupport::writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\"\n");
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        environment["PATH"] = bin + ":" + (path ? path : "/usr/bin:/bin");
        environment["HOME"] = root.path;
    }

    testsupport::TempFolder root;
    const std::string bin = root / "bin";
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
        const std::string expected =
            c.opened.front() == '/' ? c.opened : programDir + "/" + c.opened;
        EXPECT_EQ(run.out, expected + "\n");
    }
}

TEST_F(OpenScripts, OpenblogOpensOneWebAddress) {
    const testsupport::ScriptRun run =
        testsupport::runScript(kScripts + "/openblog.sh", {}, programDir, environment);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("https://", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out; // exactly one argument
}

TEST_F(OpenScripts, MissingXdgOpenIsReported) {
    environment["PATH"] = root / "nothing here";
    const std::pair<const char*, std::vector<std::string>> scripts[] = {
        {"openfile.sh", {"Help/Help.htm"}}, {"openblog.sh", {}}};
    for (const auto& [script, args] : scripts) {
        SCOPED_TRACE(script);
        const testsupport::ScriptRun run =
            testsupport::runScript(kScripts + "/" + script, args, programDir, environment);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find("xdg-open"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(OpenScripts, OpenfileWithoutAFileIsRefused) {
    const testsupport::ScriptRun run =
        testsupport::runScript(kScripts + "/openfile.sh", {}, programDir, environment);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err, "");
    EXPECT_EQ(run.out, "");
}

} // namespace
