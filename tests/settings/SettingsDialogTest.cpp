// The settings dialog on a real Settei.ini in a temporary program folder: what it shows,
// what counts as a change, what it writes, and every way of closing it.
#include "settings/TForm4.h"

#include "TestFiles.h"
#include "platform/FakePlatform.h"
#include "platform/MessageBox.h"
#include "settings/CIniFile.h"
#include "settings/LoadSettings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>
#include <QtCore/qtestsupport_core.h>

#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Edit = UpDownEdit* Ui_TForm4::*;
using Radio = QRadioButton* Ui_TForm4::*;
using Keys = std::vector<std::pair<std::string, std::string>>;

// Typical values a user has saved before: every radio panel has one button ticked.
constexpr DialogValues typical{8, 3, 6000, 30, 5, 10, 1, 1};

Keys keysOf(const DialogValues& v) {
    auto text = [](int32_t n) { return std::to_string(n); };
    return {{"L", text(v.L)},
            {"N", text(v.N)},
            {"LOOPMS", text(v.LOOPMS)},
            {"FPS", text(v.FPS)},
            {"TIME1", text(v.TIME1)},
            {"TIME2", text(v.TIME2)},
            {"F3DIALOG", text(v.F3DIALOG)},
            {"KEYCHECK", text(v.KEYCHECK)}};
}

// A settings file the program loads, with the dialog's keys as given.
std::string settingsText(const Keys& dialogKeys) {
    std::string text = "[DATA]\r\nNORVI=1\r\nKEISUU=60000\r\nBMPWIDTH=256\r\nBMPHEIGHT=256\r\n"
                       "ALPHAX=40\r\nALPHAY=30\r\nyoko=10\r\ntate=10\r\nw=0.6\r\nv=0.25\r\n";
    for (const auto& [key, value] : dialogKeys)
        text += key + "=" + value + "\r\n";
    return text;
}

void press(QWidget* widget, int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &up);
}

// Changes the text the way no user can, as a broken box would hold it.
void forceText(UpDownEdit* edit, const QString& text) {
    edit->findChild<QLineEdit*>()->setText(text);
}

class SettingsDialogTest : public testing::Test {
protected:
    void SetUp() override {
        testsupport::application();
        ASSERT_FALSE(folder.path.empty());
        platform.fake.exePath = folder.path + "/norvi";
        messages::setPresenter({[this](const std::string& text) { notices.push_back(text); },
                                [this](const std::string& text, const std::string& caption) {
                                    questions.emplace_back(text, caption);
                                    return answer;
                                }});
    }
    void TearDown() override { messages::setPresenter({}); }

    // Writes Settei.ini with `keys`, creates the dialog on `v` and opens it as the tray does.
    void openOn(const DialogValues& v, const Keys& keys) {
        testfiles::writeBytes(settingsPath(), settingsText(keys));
        ASSERT_TRUE(settingsFile.open("Settei.ini"));
        values = v;
        form = std::make_unique<TForm4>(values);
        QObject::connect(form.get(), &TForm4::closed, [this] { ++closedCount; });
        form->openDialog();
    }
    void openOn(const DialogValues& v) { openOn(v, keysOf(v)); }

    std::string settingsPath() const { return folder.file("Settei.ini"); }
    std::string fileBytes() const { return testfiles::readBytes(settingsPath()); }
    QString text(Edit edit) const { return (form.get()->*edit)->text(); }
    bool ticked(Radio radio) const { return (form.get()->*radio)->isChecked(); }
    bool saveButtonBecomes(bool enabled) {
        return QTest::qWaitFor([&] { return form->SaveButton->isEnabled() == enabled; }, 5000);
    }

    testfiles::TempFolder folder;
    platform::ScopedFakePlatform platform;
    DialogValues values;
    std::unique_ptr<TForm4> form;
    std::vector<std::string> notices;
    std::vector<std::pair<std::string, std::string>> questions;
    bool answer = false;
    int closedCount = 0;
};

const std::array<Edit, 6> editsInOrder = {&Ui_TForm4::Edit7, &Ui_TForm4::Edit8, &Ui_TForm4::Edit9,
                                          &Ui_TForm4::Edit6, &Ui_TForm4::Edit4, &Ui_TForm4::Edit5};
const std::array<Radio, 4> radios = {&Ui_TForm4::RadioButton1, &Ui_TForm4::RadioButton2,
                                     &Ui_TForm4::RadioButton3, &Ui_TForm4::RadioButton4};

TEST_F(SettingsDialogTest, LayoutIsTheFixedDesign) {
    openOn(typical);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ノルビ(norvi.exe)"));
    EXPECT_EQ(form->size(), QSize(858, 296));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowContextHelpButtonHint));

    struct Placed {
        QWidget* widget;
        QRect geometry;
    };
    for (const Placed& p :
         {Placed{form->Panel4, {8, 8, 457, 66}}, Placed{form->Panel7, {8, 147, 549, 66}},
          Placed{form->Panel5, {563, 147, 166, 65}},
          Placed{form->CancelButton, {761, 230, 75, 56}}})
        EXPECT_EQ(p.widget->geometry(), p.geometry) << p.widget->objectName().toStdString();
    for (QFrame* panel :
         {form->Panel1, form->Panel3, form->Panel4, form->Panel5, form->Panel6, form->Panel7}) {
        EXPECT_EQ(panel->frameShape(), QFrame::StyledPanel);
        EXPECT_EQ(panel->frameShadow(), QFrame::Sunken);
        // Nothing inside a panel reaches over its edge.
        for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(panel->rect().contains(child->geometry()))
                << child->objectName().toStdString();
    }

    form->Edit4->ensurePolished();
    EXPECT_EQ(form->Edit4->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form->Edit4->font().pixelSize(), 21);
    form->Label15->ensurePolished();
    EXPECT_EQ(form->Label15->text(), QStringLiteral("設定は次回起動時から有効になります。"));
    EXPECT_TRUE(form->Label15->font().bold());
    EXPECT_EQ(form->Label15->font().pixelSize(), 24);
    form->OKButton->ensurePolished();
    EXPECT_EQ(form->OKButton->font().family(), QStringLiteral("ＪＳゴシック"));

    // The hint of every box names the range its arrows keep to.
    for (Edit edit : editsInOrder) {
        UpDownEdit* box = form.get()->*edit;
        EXPECT_EQ(box->toolTip(),
                  QStringLiteral("(%1～%2)").arg(box->upDownMinimum()).arg(box->upDownMaximum()))
            << box->objectName().toStdString();
    }
    EXPECT_EQ(form->Timer1.interval(), 500);
}

TEST_F(SettingsDialogTest, TimerWaitsForTheFirstOpening) {
    DialogValues v = typical;
    TForm4 dialog(v);
    EXPECT_FALSE(dialog.Timer1.isActive());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Edit7->text(), QStringLiteral("8")); // shown from creation on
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

TEST_F(SettingsDialogTest, EveryControlCountsAsAChange) {
    struct Case {
        const char* name;
        std::function<void(TForm4&)> edit;
    };
    const Case cases[] = {
        {"Edit7", [](TForm4& f) { f.Edit7->stepBy(1); }},
        {"Edit8", [](TForm4& f) { f.Edit8->stepBy(-1); }},
        {"Edit9", [](TForm4& f) { f.Edit9->stepBy(1); }},
        {"Edit6", [](TForm4& f) { f.Edit6->stepBy(1); }},
        {"Edit4", [](TForm4& f) { f.Edit4->stepBy(-1); }},
        {"Edit5", [](TForm4& f) { f.Edit5->stepBy(1); }},
        {"RadioButton2", [](TForm4& f) { f.RadioButton2->click(); }},
        {"RadioButton4", [](TForm4& f) { f.RadioButton4->click(); }},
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

TEST_F(SettingsDialogTest, RadioPanelWithoutATickedValueIsSavedOnlyWhenTicked) {
    struct Case {
        const char* name;
        Radio tick; // null: leave the panel as it is
        const char* key;
        int32_t saved;
    };
    const Case cases[] = {
        {"F3DIALOG untouched", nullptr, "F3DIALOG", 0},
        {"RadioButton1", &Ui_TForm4::RadioButton1, "F3DIALOG", 1},
        {"RadioButton2", &Ui_TForm4::RadioButton2, "F3DIALOG", 2},
        {"KEYCHECK untouched", nullptr, "KEYCHECK", 5},
        {"RadioButton4", &Ui_TForm4::RadioButton4, "KEYCHECK", 0},
        {"RadioButton3", &Ui_TForm4::RadioButton3, "KEYCHECK", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openOn({6, 2, 60000, 20, 1, 1, 0, 5});
        for (Radio radio : radios)
            EXPECT_FALSE(ticked(radio));
        if (c.tick)
            (form.get()->*c.tick)->click();
        // Neither button stands for the value, so the panel is no change that asks to be
        // saved: "保存" stays off and closing does not ask.
        EXPECT_TRUE(form->dialogUnchanged());
        form->Timer1Timer();
        EXPECT_FALSE(form->SaveButton->isEnabled());
        form->OKButton->click();
        EXPECT_EQ(settingsFile.readInt(c.key), c.saved);
        EXPECT_TRUE(questions.empty());
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(SettingsDialogTest, OkWithoutTouchingWritesWhatIsShown) {
    openOn({6, 2, 60050, 20, 1, 1, 2, 0});
    form->OKButton->click();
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
    form->OKButton->click();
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
    EXPECT_EQ(dialog.Edit6->text(), QStringLiteral("29"));
    dialog.OKButton->click();
    EXPECT_EQ(settingsFile.readInt("FPS"), 29);
}

TEST_F(SettingsDialogTest, ClosingWithUnsavedEditsAsksFirst) {
    openOn(typical);
    const std::string before = fileBytes();
    form->Edit7->stepBy(1);
    form->RadioButton2->click();

    answer = false;
    form->CancelButton->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].first, "変更が保存されていませんが、パネルを閉じてよろしいですか？");
    EXPECT_EQ(questions[0].second, "確認");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(closedCount, 0);
    EXPECT_EQ(text(&Ui_TForm4::Edit7), QStringLiteral("10")); // the edits are still there
    EXPECT_TRUE(ticked(&Ui_TForm4::RadioButton2));

    answer = true;
    form->CancelButton->click();
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(closedCount, 1);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(values.L, typical.L);
    EXPECT_EQ(values.F3DIALOG, typical.F3DIALOG);

    form->openDialog();
    EXPECT_EQ(text(&Ui_TForm4::Edit7), QStringLiteral("8"));
    EXPECT_TRUE(ticked(&Ui_TForm4::RadioButton1));
    EXPECT_TRUE(form->dialogUnchanged());
}

TEST_F(SettingsDialogTest, SaveButtonFollowsUnsavedEdits) {
    openOn(typical);
    EXPECT_FALSE(form->SaveButton->isEnabled());
    form->Edit5->stepBy(1);
    ASSERT_TRUE(saveButtonBecomes(true));

    form->SaveButton->click();
    EXPECT_EQ(settingsFile.readInt("TIME2"), 11);
    EXPECT_EQ(values.TIME2, 11);
    ASSERT_TRUE(saveButtonBecomes(false));

    form->CancelButton->click();
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(form->isVisible());
    // The timer keeps running while the dialog is hidden.
    EXPECT_TRUE(form->Timer1.isActive());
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
        {"L up by two", with(&DialogValues::L, 6), &Ui_TForm4::Edit7, Qt::Key_Up, 1, "8"},
        {"L at its top", with(&DialogValues::L, 30), &Ui_TForm4::Edit7, Qt::Key_Up, 1, "30"},
        {"L at its bottom", with(&DialogValues::L, 6), &Ui_TForm4::Edit7, Qt::Key_Down, 1, "6"},
        {"odd L keeps its step", with(&DialogValues::L, 7), &Ui_TForm4::Edit7, Qt::Key_Up, 1, "9"},
        {"LOOPMS above the range", with(&DialogValues::LOOPMS, 100000), &Ui_TForm4::Edit9,
         Qt::Key_Down, 1, "600"},
        {"LOOPMS steps by two", with(&DialogValues::LOOPMS, 60000), &Ui_TForm4::Edit9, Qt::Key_Down,
         2, "596"},
        {"LOOPMS at its bottom", with(&DialogValues::LOOPMS, 5000), &Ui_TForm4::Edit9, Qt::Key_Down,
         1, "50"},
        {"N at its top", with(&DialogValues::N, 60), &Ui_TForm4::Edit8, Qt::Key_Up, 1, "60"},
        {"FPS up", with(&DialogValues::FPS, 20), &Ui_TForm4::Edit6, Qt::Key_Up, 3, "23"},
        {"FPS below the range", with(&DialogValues::FPS, 5), &Ui_TForm4::Edit6, Qt::Key_Up, 1,
         "20"},
        {"TIME1 page up", with(&DialogValues::TIME1, 55), &Ui_TForm4::Edit4, Qt::Key_PageUp, 1,
         "60"},
        {"TIME2 at its bottom", with(&DialogValues::TIME2, 1), &Ui_TForm4::Edit5, Qt::Key_Down, 1,
         "1"},
    };
    openOn(typical);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        values = c.values;
        form->showDialogValues();
        for (int i = 0; i < c.presses; ++i)
            press(form.get()->*c.edit, c.key);
        EXPECT_EQ(text(c.edit).toStdString(), c.shown);
    }
}

TEST_F(SettingsDialogTest, BoxesCannotBeTypedInto) {
    openOn(typical);
    const std::pair<int, QString> keys[] = {
        {Qt::Key_5, "5"}, {Qt::Key_Minus, "-"}, {Qt::Key_Backspace, {}}, {Qt::Key_Delete, {}}};
    for (Edit edit : editsInOrder) {
        UpDownEdit* box = form.get()->*edit;
        box->setFocus();
        const QString before = box->text();
        for (const auto& [key, typed] : keys)
            press(box, key, typed);
        EXPECT_EQ(box->text(), before) << box->objectName().toStdString();
    }
    EXPECT_TRUE(form->dialogUnchanged());
}

TEST_F(SettingsDialogTest, ABoxWithoutAnIntegerStopsTheSave) {
    struct Case {
        const char* name;
        Edit broken;
        const char* text;
        int boxesTaken; // of Edit7, Edit8, Edit9, Edit6, Edit4, Edit5, before the broken box
    };
    const Case cases[] = {
        {"emptied first box", &Ui_TForm4::Edit7, "", 0},
        {"letters", &Ui_TForm4::Edit6, "abc", 3},
        {"fraction in the last box", &Ui_TForm4::Edit5, "1.5", 5},
        {"too large once in milliseconds", &Ui_TForm4::Edit9, "99999999", 2},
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
            (form.get()->*edit)->stepBy(1);
        const DialogValues edited{10, 4, 6200, 31, 6, 11, 1, 1};
        forceText(form.get()->*c.broken, c.text);

        form->OKButton->click();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], "'" + std::string(c.text) + "' は整数ではありません。");
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(values.*members[i],
                      i < c.boxesTaken ? edited.*members[i] : typical.*members[i])
                << "box " << i;
        EXPECT_EQ(fileBytes(), before);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(closedCount, 0);

        form->Timer1Timer();
        form->SaveButton->click();
        EXPECT_EQ(notices.size(), 2u);
        EXPECT_EQ(fileBytes(), before);
    }
}

TEST_F(SettingsDialogTest, EveryWayOfClosingReportsItAndAsksFirst) {
    struct Case {
        const char* name;
        std::function<void(TForm4&)> close;
        bool savesFirst;
    };
    const Case cases[] = {
        {"close box", [](TForm4& f) { f.windowHandle()->close(); }, false},
        {"ｷｬﾝｾﾙ", [](TForm4& f) { f.CancelButton->click(); }, false},
        {"Esc", [](TForm4& f) { press(&f, Qt::Key_Escape); }, false},
        {"ＯＫ", [](TForm4& f) { f.OKButton->click(); }, true},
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
        form->Edit8->stepBy(1);
        answer = false;
        c.close(*form);
        EXPECT_EQ(questions.size(), c.savesFirst ? 0u : 1u);
        EXPECT_EQ(form->isVisible(), !c.savesFirst);
        EXPECT_EQ(closedCount, c.savesFirst ? 2 : 1);
    }
}

} // namespace
