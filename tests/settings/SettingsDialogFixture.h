// The settings dialog on a real Settei.ini in a temporary program folder: the fixture that
// writes the file, opens the dialog as the tray does and records every message box, and
// the helpers that find and work its controls.
#pragma once

#include "settings/TForm4.h"

#include "TestFiles.h"
#include "platform/FakePlatform.h"
#include "platform/MessageBox.h"
#include "settings/CIniFile.h"
#include "settings/LoadSettings.h"
#include "settings/UpDownEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtCore/qtestsupport_core.h>

#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace dialogtest {

// Controls are named as in TForm4.ui; the dialog keeps its form to itself.
using Edit = const char*;
using Radio = const char*;
using Keys = std::vector<std::pair<std::string, std::string>>;

// Typical values a user has saved before: every radio panel has one button ticked.
inline constexpr DialogValues typical{8, 3, 6000, 30, 5, 10, 1, 1};

inline const std::array<Edit, 6> editsInOrder = {"Edit7", "Edit8", "Edit9",
                                                 "Edit6", "Edit4", "Edit5"};
inline const std::array<Radio, 4> radios = {"RadioButton1", "RadioButton2", "RadioButton3",
                                            "RadioButton4"};

inline Keys keysOf(const DialogValues& v) {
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
inline std::string settingsText(const Keys& dialogKeys) {
    std::string text = "[DATA]\r\nNORVI=1\r\nKEISUU=60000\r\nBMPWIDTH=256\r\nBMPHEIGHT=256\r\n"
                       "ALPHAX=40\r\nALPHAY=30\r\nyoko=10\r\ntate=10\r\nw=0.6\r\nv=0.25\r\n";
    for (const auto& [key, value] : dialogKeys)
        text += key + "=" + value + "\r\n";
    return text;
}

// A control of `form` by its object name; a missing one ends the test with its name.
template <class Widget> Widget* control(const QWidget& form, const char* name) {
    auto* widget = form.findChild<Widget*>(QString::fromLatin1(name));
    if (!widget)
        throw std::logic_error(std::string("the dialog has no control ") + name);
    return widget;
}
inline UpDownEdit* editBox(const QWidget& form, Edit name) {
    return control<UpDownEdit>(form, name);
}
inline QRadioButton* radioButton(const QWidget& form, Radio name) {
    return control<QRadioButton>(form, name);
}
inline QPushButton* pushButton(const QWidget& form, const char* name) {
    return control<QPushButton>(form, name);
}

inline void press(QWidget* widget, int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &up);
}

// Changes the text the way no user can, as a broken box would hold it.
inline void forceText(UpDownEdit* edit, const QString& text) {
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
    QString text(Edit edit) const { return editBox(*form, edit)->text(); }
    bool ticked(Radio radio) const { return radioButton(*form, radio)->isChecked(); }
    QPushButton* button(const char* name) const { return pushButton(*form, name); }
    bool saveButtonBecomes(bool enabled) {
        return QTest::qWaitFor([&] { return button("SaveButton")->isEnabled() == enabled; }, 5000);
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

} // namespace dialogtest
