// Every way of closing the settings dialog, and the question it asks first when edits
// are unsaved.
#include "SettingsDialogFixture.h"

#include <QWindow>

#include <functional>

namespace dialogtest {
namespace {

TEST_F(SettingsDialogTest, ClosingWithUnsavedEditsAsksFirst) {
    openOn(typical);
    const std::string before = fileBytes();
    editBox(*form, "Edit7")->stepBy(1);
    radioButton(*form, "RadioButton2")->click();

    answer = false;
    button("CancelButton")->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].first, "変更が保存されていませんが、パネルを閉じてよろしいですか？");
    EXPECT_EQ(questions[0].second, "確認");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(closedCount, 0);
    EXPECT_EQ(text("Edit7"), QStringLiteral("10")); // the edits are still there
    EXPECT_TRUE(ticked("RadioButton2"));

    answer = true;
    button("CancelButton")->click();
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(closedCount, 1);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(values.L, typical.L);
    EXPECT_EQ(values.F3DIALOG, typical.F3DIALOG);

    form->openDialog();
    EXPECT_EQ(text("Edit7"), QStringLiteral("8"));
    EXPECT_TRUE(ticked("RadioButton1"));
    EXPECT_TRUE(form->dialogUnchanged());
}

TEST_F(SettingsDialogTest, EveryWayOfClosingReportsItAndAsksFirst) {
    struct Case {
        const char* name;
        std::function<void(TForm4&)> close;
        bool savesFirst;
    };
    const Case cases[] = {
        {"close box", [](TForm4& f) { f.windowHandle()->close(); }, false},
        {"ｷｬﾝｾﾙ", [](TForm4& f) { pushButton(f, "CancelButton")->click(); }, false},
        {"Esc", [](TForm4& f) { press(&f, Qt::Key_Escape); }, false},
        {"ＯＫ", [](TForm4& f) { pushButton(f, "OKButton")->click(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closedCount = 0;
        questions.clear();
        openOn(typical);
        ASSERT_NE(form->windowHandle(), nullptr);
        c.close(*form);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(closedCount, 1);
        EXPECT_TRUE(questions.empty());

        // With an unsaved edit the same way asks, and No keeps the dialog open.
        form->openDialog();
        editBox(*form, "Edit8")->stepBy(1);
        answer = false;
        c.close(*form);
        EXPECT_EQ(questions.size(), c.savesFirst ? 0u : 1u);
        EXPECT_EQ(form->isVisible(), !c.savesFirst);
        EXPECT_EQ(closedCount, c.savesFirst ? 2 : 1);
    }
}

} // namespace
} // namespace dialogtest
