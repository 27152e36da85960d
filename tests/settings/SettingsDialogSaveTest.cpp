// What the settings dialog writes to Settei.ini, and the boxes that stop it writing.
#include "SettingsDialogFixture.h"

#include <array>

namespace dialogtest {
namespace {

TEST_F(SettingsDialogTest, OkWithoutTouchingWritesWhatIsShown) {
    openOn({6, 2, 60050, 20, 1, 1, 2, 0});
    button("OKButton")->click();
    EXPECT_EQ(settingsFile.readInt("LOOPMS"), 60000);
    EXPECT_EQ(values.LOOPMS, 60000);
    EXPECT_EQ(settingsFile.readInt("L"), 6);
    EXPECT_EQ(settingsFile.readInt("F3DIALOG"), 2);
    EXPECT_EQ(settingsFile.readInt("KEYCHECK"), 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(closedCount, 1);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(notices.empty());
}

TEST_F(SettingsDialogTest, SavingAddsMissingKeysInTheDialogsOrder) {
    openOn(typical, {});
    button("OKButton")->click();
    EXPECT_EQ(fileBytes(), settingsText(keysOf(typical)));
}

TEST_F(SettingsDialogTest, WholeFramesPerSecondFromARealFile) {
    testfiles::writeBytes(settingsPath(), settingsText({{"L", "6"},
                                                        {"N", "2"},
                                                        {"LOOPMS", "60000"},
                                                        {"FPS", "29.9"},
                                                        {"TIME1", "1"},
                                                        {"TIME2", "1"},
                                                        {"F3DIALOG", "2"},
                                                        {"KEYCHECK", "0"}}));
    AppSettings s;
    float fps = 0;
    std::string badKey;
    ASSERT_TRUE(loadSettings(s, fps, values, badKey)) << badKey;
    EXPECT_EQ(values.FPS, 29);
    TForm4 dialog(values);
    EXPECT_EQ(editBox(dialog, "Edit6")->text(), QStringLiteral("29"));
    pushButton(dialog, "OKButton")->click();
    EXPECT_EQ(settingsFile.readInt("FPS"), 29);
}

TEST_F(SettingsDialogTest, RadioPanelWithoutATickedValueIsSavedOnlyWhenTicked) {
    struct Case {
        const char* name;
        Radio tick; // null: leave the panel as it is
        const char* key;
        int32_t saved;
    };
    const Case cases[] = {
        {"F3DIALOG untouched", nullptr, "F3DIALOG", 0},
        {"RadioButton1", "RadioButton1", "F3DIALOG", 1},
        {"RadioButton2", "RadioButton2", "F3DIALOG", 2},
        {"KEYCHECK untouched", nullptr, "KEYCHECK", 5},
        {"RadioButton4", "RadioButton4", "KEYCHECK", 0},
        {"RadioButton3", "RadioButton3", "KEYCHECK", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openOn({6, 2, 60000, 20, 1, 1, 0, 5});
        for (Radio radio : radios)
            EXPECT_FALSE(ticked(radio));
        if (c.tick)
            radioButton(*form, c.tick)->click();
        // Neither button stands for the value, so the panel is no change that asks to be
        // saved: "保存" stays off and closing does not ask.
        EXPECT_TRUE(form->dialogUnchanged());
        form->Timer1Timer();
        EXPECT_FALSE(button("SaveButton")->isEnabled());
        button("OKButton")->click();
        EXPECT_EQ(settingsFile.readInt(c.key), c.saved);
        EXPECT_TRUE(questions.empty());
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(SettingsDialogTest, ABoxWithoutAnIntegerStopsTheSave) {
    struct Case {
        const char* name;
        Edit broken;
        const char* text;
        int boxesTaken; // of Edit7, Edit8, Edit9, Edit6, Edit4, Edit5, before the broken box
    };
    const Case cases[] = {
        {"emptied first box", "Edit7", "", 0},
        {"letters", "Edit6", "abc", 3},
        {"fraction in the last box", "Edit5", "1.5", 5},
        {"too large once in milliseconds", "Edit9", "99999999", 2},
    };
    const std::array<int32_t DialogValues::*, 6> members = {
        &DialogValues::L,   &DialogValues::N,     &DialogValues::LOOPMS,
        &DialogValues::FPS, &DialogValues::TIME1, &DialogValues::TIME2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openOn(typical);
        notices.clear();
        const std::string before = fileBytes();
        // Every box moves one step up, then the broken one gets its text.
        for (Edit edit : editsInOrder)
            editBox(*form, edit)->stepBy(1);
        const DialogValues edited{10, 4, 6200, 31, 6, 11, 1, 1};
        forceText(editBox(*form, c.broken), c.text);

        button("OKButton")->click();
        ASSERT_EQ(notices.size(), 1u);
        // Built with append, not "'" + string: GCC 12 at -O3 gives a false -Wrestrict
        // warning for the latter (GCC bug 105329).
        EXPECT_EQ(notices[0], std::string("'").append(c.text).append("' は整数ではありません。"));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(values.*members[i],
                      i < c.boxesTaken ? edited.*members[i] : typical.*members[i])
                << "box " << i;
        EXPECT_EQ(fileBytes(), before);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(closedCount, 0);

        form->Timer1Timer();
        button("SaveButton")->click();
        EXPECT_EQ(notices.size(), 2u);
        EXPECT_EQ(fileBytes(), before);
    }
}

} // namespace
} // namespace dialogtest
