// The settings dialog's look and what it shows: the fixed design, the values as they
// stand and the timer that waits for the first opening.
#include "SettingsDialogFixture.h"

#include <QFrame>
#include <QLabel>

#include <array>

namespace dialogtest {
namespace {

QFrame* panel(const QWidget& form, const char* name) {
    return control<QFrame>(form, name);
}

// A fixed-size window with only a close button, its panels where the design puts them.
void expectFixedWindow(const TForm4& form) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ノルビ(norvi.exe)"));
    EXPECT_EQ(form.size(), QSize(858, 296));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowContextHelpButtonHint));

    struct Placed {
        QWidget* widget;
        QRect geometry;
    };
    for (const Placed& p : {Placed{panel(form, "Panel4"), {8, 8, 457, 66}},
                            Placed{panel(form, "Panel7"), {8, 147, 549, 66}},
                            Placed{panel(form, "Panel5"), {563, 147, 166, 65}},
                            Placed{pushButton(form, "CancelButton"), {761, 230, 75, 56}}})
        EXPECT_EQ(p.widget->geometry(), p.geometry) << p.widget->objectName().toStdString();
}

void expectSunkenPanels(const TForm4& form) {
    for (const char* name : {"Panel1", "Panel3", "Panel4", "Panel5", "Panel6", "Panel7"}) {
        QFrame* frame = panel(form, name);
        EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel) << name;
        EXPECT_EQ(frame->frameShadow(), QFrame::Sunken) << name;
        // Nothing inside a panel reaches over its edge.
        for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(frame->rect().contains(child->geometry()))
                << child->objectName().toStdString();
    }
}

void expectFontsAndHints(const TForm4& form) {
    UpDownEdit* edit4 = editBox(form, "Edit4");
    edit4->ensurePolished();
    EXPECT_EQ(edit4->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(edit4->font().pixelSize(), 21);
    auto* label15 = control<QLabel>(form, "Label15");
    label15->ensurePolished();
    EXPECT_EQ(label15->text(), QStringLiteral("設定は次回起動時から有効になります。"));
    EXPECT_TRUE(label15->font().bold());
    EXPECT_EQ(label15->font().pixelSize(), 24);
    QPushButton* ok = pushButton(form, "OKButton");
    ok->ensurePolished();
    EXPECT_EQ(ok->font().family(), QStringLiteral("ＪＳゴシック"));

    // The hint of every box names the range its arrows keep to.
    for (Edit edit : editsInOrder) {
        UpDownEdit* box = editBox(form, edit);
        EXPECT_EQ(box->toolTip(),
                  QStringLiteral("(%1～%2)").arg(box->upDownMinimum()).arg(box->upDownMaximum()))
            << box->objectName().toStdString();
    }
}

TEST_F(SettingsDialogTest, LayoutIsTheFixedDesign) {
    openOn(typical);
    expectFixedWindow(*form);
    expectSunkenPanels(*form);
    expectFontsAndHints(*form);
    EXPECT_EQ(form->Timer1.interval(), 500);
}

TEST_F(SettingsDialogTest, TimerWaitsForTheFirstOpening) {
    DialogValues v = typical;
    TForm4 dialog(v);
    EXPECT_FALSE(dialog.Timer1.isActive());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(editBox(dialog, "Edit7")->text(), QStringLiteral("8")); // shown from creation on
}

TEST_F(SettingsDialogTest, ShowsTheValuesAsTheyStand) {
    struct Case {
        const char* name;
        DialogValues values;
        std::array<const char*, 6> texts; // Edit7, Edit8, Edit9, Edit6, Edit4, Edit5
        std::array<bool, 4> ticked;       // RadioButton1 ... RadioButton4
    };
    const Case cases[] = {
        {"typical", typical, {"8", "3", "60", "30", "5", "10"}, {true, false, true, false}},
        {"tenths dropped",
         {6, 2, 60050, 20, 1, 1, 2, 0},
         {"6", "2", "600", "20", "1", "1"},
         {false, true, false, true}},
        // Values the arrows do not offer are shown as they stand.
        {"outside the ranges",
         {7, 100, 100000, 61, 0, 99, 0, 5},
         {"7", "100", "1000", "61", "0", "99"},
         {false, false, false, false}},
        {"absent keys",
         {-9999, -9999, -9999, -9999, -9999, -9999, -9999, -9999},
         {"-9999", "-9999", "-99", "-9999", "-9999", "-9999"},
         {false, false, false, false}},
    };
    openOn(typical);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        values = c.values;
        form->showDialogValues();
        for (size_t i = 0; i < editsInOrder.size(); ++i)
            EXPECT_EQ(text(editsInOrder[i]).toStdString(), c.texts[i]) << "box " << i;
        for (size_t i = 0; i < radios.size(); ++i)
            EXPECT_EQ(ticked(radios[i]), c.ticked[i]) << "RadioButton" << i + 1;
        EXPECT_TRUE(form->dialogUnchanged());
    }
}

} // namespace
} // namespace dialogtest
