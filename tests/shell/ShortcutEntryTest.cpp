// How a shortcut of Norvi is told apart from other files by its Exec line.
// MakeShortcutScriptTest checks that the real script writes exactly these lines.
#include "shell/ShortcutEntry.h"

#include <gtest/gtest.h>

namespace {

const std::string kProgram = "/opt/ノルビ/norvi";

std::string entry(const std::string& execLine, const std::string& tail = "Terminal=false\n") {
    return "[Desktop Entry]\nType=Application\nName=ノルビ\n" + execLine + "\n" + tail;
}

TEST(ShortcutEntry, ExecValueQuotesAndEscapesThePath) {
    struct Case {
        const char* label;
        std::string path;
        std::string exec; // as it stands in the file
    };
    const Case cases[] = {
        {"plain", "/opt/norvi/norvi", R"("/opt/norvi/norvi")"},
        {"blanks", "/opt/my norvi/norvi", R"("/opt/my norvi/norvi")"},
        // Quoted: \" \` \$ \\; then every backslash doubled for the string value.
        {"quote and dollar", "/a\"b$c/norvi", R"("/a\\"b\\$c/norvi")"},
        {"backtick and backslash", "/a`b\\c/norvi", R"("/a\\`b\\\\c/norvi")"},
        {"percent", "/opt/100% ノルビ/norvi",
         R"(/bin/sh -c "exec \\"\\$0\\"" "/opt/100%% ノルビ/norvi")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(shortcutExecValue(c.path), c.exec);
    }
}

TEST(ShortcutEntry, KnowsOnlyAnEntryThatStartsTheProgram) {
    const std::string exec = "Exec=\"" + kProgram + "\"";
    struct Case {
        const char* label;
        std::string text;
        bool norvis;
    };
    const Case cases[] = {
        {"the shortcut", entry(exec), true},
        {"blanks around the equals sign", entry("Exec = \"" + kProgram + "\" "), true},
        {"no line end at the end", "[Desktop Entry]\n" + exec, true},
        {"a later group's Exec does not count", entry(exec, "[Desktop Action x]\nExec=other\n"),
         true},
        {"another program", entry("Exec=\"/usr/bin/other\""), false},
        {"the program of another folder", entry("Exec=\"/srv/norvi/norvi\""), false},
        {"a longer path", entry("Exec=\"" + kProgram + "2\""), false},
        {"unquoted", entry("Exec=" + kProgram), false},
        {"with an argument", entry("Exec=\"" + kProgram + "\" --x"), false},
        {"Exec twice", entry(exec, exec + "\n"), false},
        {"Exec twice, once foreign", entry(exec, "Exec=rm -rf ~\n"), false},
        {"Exec only in a later group", "[Desktop Entry]\nName=x\n[Other]\n" + exec + "\n", false},
        {"no Exec", entry("Name[ja]=ノルビ"), false},
        {"localised key only", entry("Exec[ja]=\"" + kProgram + "\""), false},
        {"not a desktop entry first", "# comment\n" + entry(exec), false},
        {"windows line ends", "[Desktop Entry]\r\n" + exec + "\r\n", false},
        {"empty", "", false},
        {"a user file", "export PATH=$HOME/bin:$PATH\n" + exec + "\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(startsProgram(c.text, kProgram), c.norvis);
    }
}

TEST(ShortcutEntry, APathWithAPercentIsKnownInBothForms) {
    const std::string program = "/opt/100%/norvi";
    EXPECT_TRUE(startsProgram(entry("Exec=" + shortcutExecValue(program)), program));
    // What the script wrote before such paths were started through the shell.
    EXPECT_TRUE(startsProgram(entry(R"(Exec="/opt/100%%/norvi")"), program));
    // A field code is no literal percent sign.
    EXPECT_FALSE(startsProgram(entry(R"(Exec="/opt/100%/norvi")"), program));
    EXPECT_FALSE(
        startsProgram(entry(R"(Exec=/bin/sh -c "exec \\"\\$0\\"" "/opt/100%%/other")"), program));
}

} // namespace
