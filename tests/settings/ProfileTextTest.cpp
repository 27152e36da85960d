// Profile-file parsing and rewriting on hand-edited texts, with no file system involved.
#include "settings/ProfileText.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using profile::findValue;
using profile::KeyValues;
using profile::withValue;
using profile::withValues;

namespace {

struct FindCase {
    const char* what;
    std::string text;
    std::string key;
    std::optional<std::string> expected;
};

std::ostream& operator<<(std::ostream& out, const FindCase& c) {
    return out << c.what;
}

class FindValue : public testing::TestWithParam<FindCase> {};

TEST_P(FindValue, ReadsLikeTheWindowsProfileFunctions) {
    const FindCase& c = GetParam();
    EXPECT_EQ(findValue(c.text, "DATA", c.key), c.expected) << c.what;
    // The section read once for many keys finds the same.
    EXPECT_EQ(profile::SectionValues(c.text, "DATA").find(c.key), c.expected) << c.what;
}

const std::optional<std::string> absent;

INSTANTIATE_TEST_SUITE_P(
    HandEdited, FindValue,
    testing::Values(
        FindCase{"CRLF", "[DATA]\r\nL=6\r\nN=2\r\n", "N", "2"},
        FindCase{"LF", "[DATA]\nL=6\nN=2\n", "L", "6"},
        FindCase{"no final line end, CRLF file", "[DATA]\r\nL=6", "L", "6"},
        FindCase{"section name in another case", "[data]\r\nL=6\r\n", "L", "6"},
        FindCase{"key in another case", "[DATA]\r\nloopms=5000\r\n", "LOOPMS", "5000"},
        FindCase{"lower-case key written upper", "[DATA]\r\nYOKO=4\r\n", "yoko", "4"},
        FindCase{"blanks around = and at line end", "[DATA]\r\n \tKAKUDO \t=  12.5 \t\r\n",
                 "KAKUDO", "12.5"},
        FindCase{"blanks around the header", "  [DATA] \t\r\nL=6\r\n", "L", "6"},
        FindCase{"blanks inside the header", "[ DATA ]\r\nL=6\r\n", "L", "6"},
        FindCase{"double quotes", "[DATA]\r\nS=\" a b \"\r\n", "S", " a b "},
        FindCase{"single quotes", "[DATA]\r\nS='x'\r\n", "S", "x"},
        FindCase{"only one pair of quotes goes", "[DATA]\r\nS=\"\"x\"\"\r\n", "S", "\"x\""},
        FindCase{"unmatched quotes stay", "[DATA]\r\nS=\"x'\r\n", "S", "\"x'"},
        FindCase{"a lone quote stays", "[DATA]\r\nS=\"\r\n", "S", "\""},
        FindCase{"quotes inside stay", "[DATA]\r\nS=a\"b\"\r\n", "S", "a\"b\""},
        FindCase{"comment line", "[DATA]\r\n;L=8\r\nL=6\r\n", "L", "6"},
        FindCase{"commented key only", "[DATA]\r\n ; L=8\r\n", "L", absent},
        FindCase{"semicolon inside a value", "[DATA]\r\nS=a;b\r\n", "S", "a;b"},
        FindCase{"= inside a value", "[DATA]\r\nS=a=b\r\n", "S", "a=b"},
        FindCase{"repeated key: first counts", "[DATA]\r\nL=6\r\nL=8\r\n", "L", "6"},
        FindCase{"empty value", "[DATA]\r\nL=\r\n", "L", ""},
        FindCase{"blank value", "[DATA]\r\nL= \t\r\n", "L", ""},
        FindCase{"empty quoted value", "[DATA]\r\nS=\"\"\r\n", "S", ""},
        FindCase{"key in another section", "[OTHER]\r\nL=8\r\n", "L", absent},
        FindCase{"other section first", "[OTHER]\r\nL=8\r\n[DATA]\r\nL=6\r\n", "L", "6"},
        FindCase{"section that follows closes DATA", "[DATA]\r\nN=2\r\n[X]\r\nL=8\r\n", "L",
                 absent},
        FindCase{"key before any section", "L=8\r\n[DATA]\r\n", "L", absent},
        // Windows looks only in the first section of a name.
        FindCase{"key only in a second DATA section", "[DATA]\r\nN=2\r\n[X]\r\n[data]\r\nL=6\r\n",
                 "L", absent},
        FindCase{"key only in a repeated header's section", "[DATA]\r\n[DATA]\r\nL=6\r\n", "L",
                 absent},
        FindCase{"CR line ends", "[DATA]\rL=6\rN=2\r", "N", "2"},
        FindCase{"CR line ends, no final line end", "[X]\rL=8\r[DATA]\rL=6", "L", "6"},
        FindCase{"a lone CR ends the line in a CRLF file", "[DATA]\r\nB=2\rC=3\r\n", "B", "2"},
        FindCase{"the line after a lone CR", "[DATA]\r\nB=2\rC=3\r\n", "C", "3"},
        FindCase{"line without =", "[DATA]\r\nL\r\nL=6\r\n", "L", "6"},
        FindCase{"only a line without =", "[DATA]\r\nL\r\n", "L", absent},
        FindCase{"longer key with the same start", "[DATA]\r\nLOOPMS=5\r\nL2=3\r\n", "L", absent},
        FindCase{"empty file", "", "L", absent},
        FindCase{"Japanese value with trail byte '\\'", "[DATA]\r\nS=\x83\x5c\r\n", "S",
                 "\x83\x5c"},
        // The trail bytes 0x41 and 0x61 are 'A' and 'a', but the characters differ.
        FindCase{"double-byte keys are not case-folded", "[DATA]\r\n\x83\x61=1\r\n", "\x83\x41",
                 absent},
        // 0x5D is ']' as a trail byte; the section is not called DATA.
        FindCase{"trail byte ']' does not close a header", "[DATA\x83\x5d]\r\nL=6\r\n", "L",
                 absent}));

// A hand-edited CRLF file: comments, blank lines, other sections, unknown keys, keys in
// other cases and with blanks.
const std::string fixture = "; Norvi settings\r\n"
                            "[OTHER]\r\n"
                            "L=99\r\n"
                            "\r\n"
                            "  [DATA]\r\n"
                            "NORVI=1\r\n"
                            "; photos per batch\r\n"
                            "  kakudo = 10.5  \r\n"
                            "KEIKA=abc\r\n"
                            "L=6\r\n"
                            "\r\n"
                            "[LAST]\r\n"
                            "X=1";

TEST(WithValue, ReplacesTheValueAndKeepsEveryOtherByte) {
    EXPECT_EQ(withValue(fixture, "DATA", "L", "8"),
              "; Norvi settings\r\n[OTHER]\r\nL=99\r\n\r\n  [DATA]\r\nNORVI=1\r\n"
              "; photos per batch\r\n  kakudo = 10.5  \r\nKEIKA=abc\r\nL=8\r\n\r\n[LAST]\r\nX=1");
}

TEST(WithValue, KeepsTheKeysSpellingAndTheBlanksBeforeTheValue) {
    EXPECT_EQ(withValue(fixture, "DATA", "KAKUDO", "12.300000"),
              "; Norvi settings\r\n[OTHER]\r\nL=99\r\n\r\n  [DATA]\r\nNORVI=1\r\n"
              "; photos per batch\r\n  kakudo = 12.300000\r\nKEIKA=abc\r\nL=6\r\n\r\n[LAST]\r\n"
              "X=1");
}

TEST(WithValue, AddsAMissingKeyAfterTheLastLineOfItsSection) {
    EXPECT_EQ(withValue(fixture, "DATA", "ERRORMSG", ""),
              "; Norvi settings\r\n[OTHER]\r\nL=99\r\n\r\n  [DATA]\r\nNORVI=1\r\n"
              "; photos per batch\r\n  kakudo = 10.5  \r\nKEIKA=abc\r\nL=6\r\nERRORMSG=\r\n"
              "\r\n[LAST]\r\nX=1");
}

TEST(WithValue, AddsAMissingKeyToASectionAtTheEndOfTheFile) {
    EXPECT_EQ(withValue(fixture, "LAST", "Y", "2"), fixture + "\r\nY=2\r\n");
    EXPECT_EQ(withValue("[DATA]", "DATA", "L", "6"), "[DATA]\r\nL=6\r\n");
    EXPECT_EQ(withValue("[DATA]\n\n\n", "DATA", "L", "6"), "[DATA]\nL=6\n\n\n");
}

TEST(WithValue, AddsAMissingSectionAtTheEndInTheFilesLineEnd) {
    EXPECT_EQ(withValue("[OTHER]\nX=1\n", "DATA", "L", "6"), "[OTHER]\nX=1\n[DATA]\nL=6\n");
    EXPECT_EQ(withValue("[OTHER]\nX=1", "DATA", "L", "6"), "[OTHER]\nX=1\n[DATA]\nL=6\n");
    EXPECT_EQ(withValue("[OTHER]\r\nX=1\r\n", "DATA", "L", "6"),
              "[OTHER]\r\nX=1\r\n[DATA]\r\nL=6\r\n");
}

TEST(WithValue, CreatesTheContentOfAnEmptyFileAsWindowsWritesIt) {
    EXPECT_EQ(withValue("", "DATA", "L", "6"), "[DATA]\r\nL=6\r\n");
}

TEST(WithValue, TouchesOnlyTheKeyThatReadsFind) {
    // The first of two keys, not a commented one, not one in another section.
    EXPECT_EQ(withValue("[DATA]\nL=6\nL=7\n", "DATA", "l", "8"), "[DATA]\nL=8\nL=7\n");
    EXPECT_EQ(withValue("[DATA]\n;L=6\n", "DATA", "L", "8"), "[DATA]\n;L=6\nL=8\n");
    EXPECT_EQ(withValue("[X]\nL=1\n[DATA]\nN=2\n", "DATA", "L", "8"),
              "[X]\nL=1\n[DATA]\nN=2\nL=8\n");
    EXPECT_EQ(withValue("[DATA]\nL=\n", "DATA", "L", "8"), "[DATA]\nL=8\n");
}

struct WriteCase {
    const char* what;
    std::string text;
    std::string key;
    std::string expected; // the text after writing "8"
};

std::ostream& operator<<(std::ostream& out, const WriteCase& c) {
    return out << c.what;
}

class WriteValue : public testing::TestWithParam<WriteCase> {};

// The value lands on a line of its own where Windows reads it; every other byte, line ends
// included, stays. An added line ends in CRLF unless the file uses LF, as everywhere else.
TEST_P(WriteValue, LandsWhereTheWindowsProfileFunctionsReadIt) {
    const WriteCase& c = GetParam();
    const std::optional<std::string> written = withValue(c.text, "DATA", c.key, "8");
    EXPECT_EQ(written, c.expected) << c.what;
    EXPECT_EQ(findValue(c.expected, "DATA", c.key), std::optional<std::string>("8")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    HandEdited, WriteValue,
    testing::Values(
        WriteCase{"CR line ends: replaced", "[DATA]\rL=6\rN=2\r", "N", "[DATA]\rL=6\rN=8\r"},
        WriteCase{"CR line ends: added", "[DATA]\rL=6\r[X]\rN=1\r", "M",
                  "[DATA]\rL=6\rM=8\r\n[X]\rN=1\r"},
        WriteCase{"CR line ends: section added", "[X]\rN=1\r", "L", "[X]\rN=1\r[DATA]\r\nL=8\r\n"},
        WriteCase{"the line before a lone CR", "[DATA]\r\nB=2\rC=3\r\n", "B",
                  "[DATA]\r\nB=8\rC=3\r\n"},
        WriteCase{"the line after a lone CR", "[DATA]\r\nB=2\rC=3\r\n", "C",
                  "[DATA]\r\nB=2\rC=8\r\n"},
        WriteCase{"a lone CR before CRLF stays", "[DATA]\r\nL=6\r\r\nN=2\r\n", "L",
                  "[DATA]\r\nL=8\r\r\nN=2\r\n"},
        WriteCase{"key only in a second DATA section",
                  "[DATA]\r\nN=2\r\n\r\n[X]\r\n[data]\r\nL=6\r\n", "L",
                  "[DATA]\r\nN=2\r\nL=8\r\n\r\n[X]\r\n[data]\r\nL=6\r\n"},
        WriteCase{"key only in a repeated header's section", "[DATA]\r\n[DATA]\r\nL=6\r\n", "L",
                  "[DATA]\r\nL=8\r\n[DATA]\r\nL=6\r\n"}));

TEST(WithValue, RefusesWhatCannotStandInAProfileLine) {
    // "L\x83" would swallow the "=" as the second byte of its last character.
    for (const char* key : {"", "A=B", ";L", "[L", " L", "L ", "L\r\nX", "L\x83", "\x83"})
        EXPECT_EQ(withValue(fixture, "DATA", key, "1"), std::nullopt) << key;
    for (const char* value : {"a\nb", "a\r\nb", "a\r"})
        EXPECT_EQ(withValue(fixture, "DATA", "L", value), std::nullopt) << value;
}

// Whatever the starting text, the written value reads back and the other keys keep theirs.
TEST(WithValue, WrittenValuesReadBack) {
    const std::string texts[] = {"",
                                 fixture,
                                 "[DATA]",
                                 "[OTHER]\nL=1",
                                 "[DATA]\r\nL=\r\n",
                                 "[OTHER]\rL=1\r[DATA]\rNORVI=1\rKAKUDO=2\rKEIKA=3",
                                 "[DATA]\r\nNORVI=1\r\n[DATA]\r\nL=1\r\nKEIKA=3\r\n"};
    for (const std::string& text : texts) {
        for (const char* key : {"L", "KAKUDO", "NEWKEY"}) {
            auto written = withValue(text, "DATA", key, "\x89\xe6 42");
            ASSERT_TRUE(written) << text;
            EXPECT_EQ(findValue(*written, "DATA", key), "\x89\xe6 42") << text << key;
            for (const char* other : {"NORVI", "KEIKA", "X"}) {
                if (std::string(other) == key)
                    continue;
                EXPECT_EQ(findValue(*written, "DATA", other), findValue(text, "DATA", other));
            }
            EXPECT_EQ(findValue(*written, "OTHER", "L"), findValue(text, "OTHER", "L"));
        }
    }
}

// The write-back's many keys in one pass.
TEST(WithValues, ReplacesInPlaceAndAddsTheRestInTheirOrder) {
    EXPECT_EQ(withValues(fixture, "DATA",
                         {{"L", "8"}, {"F1W", "800"}, {"KAKUDO", "1.000000"}, {"F1H", "600"}}),
              "; Norvi settings\r\n[OTHER]\r\nL=99\r\n\r\n  [DATA]\r\nNORVI=1\r\n"
              "; photos per batch\r\n  kakudo = 1.000000\r\nKEIKA=abc\r\nL=8\r\nF1W=800\r\n"
              "F1H=600\r\n\r\n[LAST]\r\nX=1");
    EXPECT_EQ(withValues("", "DATA", {{"A", "1"}, {"B", "2"}}), "[DATA]\r\nA=1\r\nB=2\r\n");
    EXPECT_EQ(withValues(fixture, "DATA", {}), fixture);
}

// Whatever the text, many keys at once leave what writing them one after the other leaves.
TEST(WithValues, LeavesWhatSingleWritesInTurnLeave) {
    const std::string texts[] = {"",
                                 fixture,
                                 "[DATA]",
                                 "[DATA]\r\nL=6",
                                 "[OTHER]\nL=1",
                                 "[OTHER]\nL=1\n",
                                 "[DATA]\nL=6\nL=7\n\n[X]\n",
                                 "[OTHER]\rL=1\r[DATA]\rNORVI=1\rKAKUDO=2\rKEIKA=3",
                                 "[DATA]\r\nNORVI=1\r\n[DATA]\r\nL=1\r\nKEIKA=3\r\n",
                                 "[DATA]\r\nS=\"quoted\"\r\n;L=0\r\n\r\n"};
    const KeyValues changeLists[] = {
        {{"L", "8"}},
        {{"NEW", "1"}, {"L", "8"}, {"OTHERNEW", "\x89\xe6"}},
        {{"KAKUDO", "3"}, {"NORVI", "2"}, {"KEIKA", ""}},
        // A key given twice keeps its last value; spelled in another case it is the same.
        {{"L", "8"}, {"NEW", "1"}, {"l", "9"}, {"new", "2"}},
        {{"S", "x"}, {"A", "1"}, {"B", "2"}, {"C", "3"}},
    };
    for (const std::string& text : texts) {
        for (const KeyValues& changes : changeLists) {
            std::optional<std::string> inTurn = text;
            for (const auto& [key, value] : changes)
                inTurn = withValue(*inTurn, "DATA", key, value);
            ASSERT_TRUE(inTurn);
            EXPECT_EQ(withValues(text, "DATA", changes), inTurn)
                << text << " with " << changes.size() << " keys, first " << changes[0].first;
        }
    }
}

TEST(WithValues, OneKeyThatCannotStandRefusesThemAll) {
    EXPECT_EQ(withValues(fixture, "DATA", {{"L", "8"}, {"A=B", "1"}}), std::nullopt);
    EXPECT_EQ(withValues(fixture, "DATA", {{"L", "8"}, {"M", "a\nb"}}), std::nullopt);
}

} // namespace
