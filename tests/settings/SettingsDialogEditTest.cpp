// Working the settings dialog's controls: what counts as a change, how the arrows step,
// that the boxes take no typing, and the save button that follows unsaved edits.
#include "SettingsDialogFixture.h"

#include <functional>

namespace dialogtest {
namespace {

TEST_F(SettingsDialogTest, EveryControlCountsAsAChange) {
    struct Case {
        const char* name;
        std::function<void(TForm4&)> edit;
    };
    const Case cases[] = {
        {"Edit7", [](TForm4& f) { editBox(f, "Edit7")->stepBy(1); }},
        {"Edit8", [](TForm4& f) { editBox(f, "Edit8")->stepBy(-1); }},
        {"Edit9", [](TForm4& f) { editBox(f, "Edit9")->stepBy(1); }},
        {"Edit6", [](TForm4& f) { editBox(f, "Edit6")->stepBy(1); }},
        {"Edit4", [](TForm4& f) { editBox(f, "Edit4")->stepBy(-1); }},
        {"Edit5", [](TForm4& f) { editBox(f, "Edit5")->stepBy(1); }},
        {"RadioButton2", [](TForm4& f) { radioButton(f, "RadioButton2")->click(); }},
        {"RadioButton4", [](TForm4& f) { radioButton(f, "RadioButton4")->click(); }},
    };
    openOn(typical);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit(*form);
        EXPECT_FALSE(form->dialogUnchanged());
        form->showDialogValues();
        EXPECT_TRUE(form->dialogUnchanged());
    }
}

TEST_F(SettingsDialogTest, ArrowsKeepToTheirRangeAndStep) {
    struct Case {
        const char* name;
        DialogValues values;
        Edit edit;
        int key;
        int presses;
        const char* shown;
    };
    const DialogValues v = typical;
    auto with = [&v](int32_t DialogValues::*member, int32_t value) {
        DialogValues changed = v;
        changed.*member = value;
        return changed;
    };
    const Case cases[] = {
        {"L up by two", with(&DialogValues::L, 6), "Edit7", Qt::Key_Up, 1, "8"},
        {"L at its top", with(&DialogValues::L, 30), "Edit7", Qt::Key_Up, 1, "30"},
        {"L at its bottom", with(&DialogValues::L, 6), "Edit7", Qt::Key_Down, 1, "6"},
        {"odd L keeps its step", with(&DialogValues::L, 7), "Edit7", Qt::Key_Up, 1, "9"},
        {"LOOPMS above the range", with(&DialogValues::LOOPMS, 100000), "Edit9", Qt::Key_Down, 1,
         "600"},
        {"LOOPMS steps by two", with(&DialogValues::LOOPMS, 60000), "Edit9", Qt::Key_Down, 2,
         "596"},
        {"LOOPMS at its bottom", with(&DialogValues::LOOPMS, 5000), "Edit9", Qt::Key_Down, 1, "50"},
        {"N at its top", with(&DialogValues::N, 60), "Edit8", Qt::Key_Up, 1, "60"},
        {"FPS up", with(&DialogValues::FPS, 20), "Edit6", Qt::Key_Up, 3, "23"},
        {"FPS below the range", with(&DialogValues::FPS, 5), "Edit6", Qt::Key_Up, 1, "20"},
        {"TIME1 page up", with(&DialogValues::TIME1, 55), "Edit4", Qt::Key_PageUp, 1, "60"},
        {"TIME2 at its bottom", with(&DialogValues::TIME2, 1), "Edit5", Qt::Key_Down, 1, "1"},
    };
    openOn(typical);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        values = c.values;
        form->showDialogValues();
        for (int i = 0; i < c.presses; ++i)
            press(editBox(*form, c.edit), c.key);
        EXPECT_EQ(text(c.edit).toStdString(), c.shown);
    }
}

TEST_F(SettingsDialogTest, BoxesCannotBeTypedInto) {
    openOn(typical);
    const std::pair<int, QString> keys[] = {
        {Qt::Key_5, "5"}, {Qt::Key_Minus, "-"}, {Qt::Key_Backspace, {}}, {Qt::Key_Delete, {}}};
    for (Edit edit : editsInOrder) {
        UpDownEdit* box = editBox(*form, edit);
        box->setFocus();
        const QString before = box->text();
        for (const auto& [key, typed] : keys)
            press(box, key, typed);
        EXPECT_EQ(box->text(), before) << box->objectName().toStdString();
    }
    EXPECT_TRUE(form->dialogUnchanged());
}

TEST_F(SettingsDialogTest, SaveButtonFollowsUnsavedEdits) {
    openOn(typical);
    EXPECT_FALSE(button("SaveButton")->isEnabled());
    editBox(*form, "Edit5")->stepBy(1);
    ASSERT_TRUE(saveButtonBecomes(true));

    button("SaveButton")->click();
    EXPECT_EQ(settingsFile.readInt("TIME2"), 11);
    EXPECT_EQ(values.TIME2, 11);
    ASSERT_TRUE(saveButtonBecomes(false));

    button("CancelButton")->click();
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(form->isVisible());
    // The timer keeps running while the dialog is hidden.
    EXPECT_TRUE(form->Timer1.isActive());
}

} // namespace
} // namespace dialogtest
