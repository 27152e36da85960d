/*
 * Checks how a script's exit code becomes the text the user reads. One test walks the whole table
 * for rules on its entries, such as no code listed twice and no message shared; the other pins
 * exact texts, including those for codes outside the table.
 */
#include "shell/ScriptExitMessages.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ScriptExitMessages, EachFailureCodeHasItsOwnMessage) {
    std::set<int> codes;
    std::set<std::string> texts;
    for (const ScriptExitMessage& entry : scriptExitMessages()) {
        SCOPED_TRACE(entry.exitCode);
        EXPECT_NE(entry.exitCode, 0);
        EXPECT_TRUE(codes.insert(entry.exitCode).second) << "code listed twice";
        const std::string text = scriptExitMessage(entry.exitCode, "openfile.sh", "Help/Help.htm");
        // The entries are all filled in with the same script and target, so two equal results mean
        // equal wording.
        EXPECT_TRUE(texts.insert(text).second) << "message shared: " << text;
        EXPECT_EQ(text.find("%1"), std::string::npos) << text;
        // Some texts name no target, such as the one for 127, so the target is looked for only
        // where the raw text has the placeholder.
        if (std::string(entry.text).find("%1") != std::string::npos) {
            EXPECT_NE(text.find("Help/Help.htm"), std::string::npos) << text;
        }
    }
}

TEST(ScriptExitMessages, WhatTheUserReads) {
    struct Case {
        int exitCode;
        const char* script;
        const char* target;
        std::string expected;
    };
    // Code 0 is success and gives an empty text. 143 is 128 + 15, a script ended by signal 15, and
    // gets the general message.
    const Case cases[] = {
        {0, "openfile.sh", "Settei.ini", ""},
        {127, "openblog.sh", "page",
         "xdg-open が見つかりません（xdg-utils をインストールしてください）。"},
        {2, "openfile.sh", "Settei.ini", "開くファイルがありません：Settei.ini"},
        {3, "openfile.sh", "Help/Help.htm", "開くためのプログラムがありません：Help/Help.htm"},
        {4, "openfile.sh", "My Notes.txt", "開くことができませんでした：My Notes.txt"},
        {5, "openfile.sh", "Settei.ini", "読み取りが許可されていません：Settei.ini"},
        {66, "openblog.sh", "page", "必要な sh ファイルがありません。（openfile.sh）"},
        // A code the scripts do not give names the script and the code.
        {1, "openfile.sh", "Settei.ini", "openfile.shの実行を失敗しました（終了コード 1）。"},
        {143, "openblog.sh", "page", "openblog.shの実行を失敗しました（終了コード 143）。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        EXPECT_EQ(scriptExitMessage(c.exitCode, c.script, c.target), c.expected);
    }
}

} // namespace
