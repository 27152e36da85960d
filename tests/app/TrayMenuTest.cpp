// The tray menu as the user meets it: its items, their enabling in each state, the ticks
// that follow the shortcut files, the check commands and the two dialog commands.
#include "app/CAllocTex.h"
#include "app/PhotoSupply.h"
#include "app/ProgramState.h"
#include "app/TForm1.h"
#include "settings/LoadSettings.h"
#include "settings/TForm4.h"
#include "shell/TrayAnimation.h"
#include "shell/TrayMenuRules.h"
#include "tests/shell/ShellTestSupport.h"

#include "platform/FakePlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "tests/support/AppContextForTests.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using enum DisplayStateValue;

const std::string kShortcut = "Norvi_test.desktop";

class TrayMenuTest : public ::testing::Test {
protected:
    TrayMenuTest() {
        testsupport::application();
        std::filesystem::create_directories(programDir);
        std::filesystem::create_directories(startupDir);
        std::filesystem::create_directories(desktopDir);
        fake().exePath = programDir + "/norvi";
        fake().folders[platform::SpecialFolder::Startup] = startupDir;
        fake().folders[platform::SpecialFolder::Desktop] = desktopDir;
        testsupport::writeFile(programDir + "/makeShortcut.sh");
        // A photo folder with one batch, so that creating the window runs to the end.
        std::filesystem::create_directories(photoDir);
        for (const char* name : {"1.dat", "2.dat", "3.dat", "4.dat", "5.dat", "6.dat"})
            testsupport::writeFile(photoDir + "/" + name);
        AppSettings& s = core.settings;
        s.L = 6;
        s.photoFolderPath = photoDir;
        s.SHORTCUT = kShortcut;
        s.STARTUP = 0;
        s.DESKTOP = 0;
        s.ANIMATION = 1;
        s.ANIMATEINTERVAL = 300;
        AppContext context = AppContextForTests::make(core, program);
        form1 = std::make_unique<TForm1>(context, supply);
    }
    ~TrayMenuTest() override { form1.reset(); }

    platform::FakePlatform& fake() { return platform.fake; }
    TForm1& form() { return *form1; }
    void setAll(bool enabled) {
        for (QAction* item : {form().STARTDISP, form().SETTING, form().VERINFO, form().QUIT})
            item->setEnabled(enabled);
    }
    std::vector<bool> enabledStates() {
        return {form().STARTDISP->isEnabled(), form().SETTING->isEnabled(),
                form().VERINFO->isEnabled(), form().QUIT->isEnabled()};
    }
    // Brings a fresh program state to `state` through its transitions.
    void enter(DisplayStateValue state) {
        if (state == Starting)
            return;
        program.startUpDone(0);
        if (state == Preparing || state == Drawing)
            program.beginShow(0);
        if (state == Drawing)
            program.firstBatchOnTracks();
        if (state == SettingsOpen)
            program.openSettings();
        if (state == AboutOpen)
            program.openAbout();
    }
    // The user clicks a check item: Qt flips the tick, then runs the command.
    void click(QAction* item) { item->trigger(); }
    // What the shortcut script writes for the program.
    std::string ownShortcut() const {
        return "[Desktop Entry]\nType=Application\nExec=\"" + programDir + "/norvi\"\n";
    }

    testsupport::TempFolder root;
    const std::string programDir = root / "program";
    const std::string startupDir = root / "autostart";
    const std::string desktopDir = root / "Desktop";
    const std::string photoDir = root / "program/bmp";
    testsupport::CurrentDirectoryGuard cwd;
    platform::ScopedFakePlatform platform;
    testsupport::ShownMessages shown;
    CAllocTex core;
    ProgramState program;
    PhotoSupply supply{PhotoSupplySetup{}};
    std::unique_ptr<TForm1> form1;
};

TEST_F(TrayMenuTest, ItemsComeInTheMenusOrderWithTheSecondColumnAfterASeparator) {
    QStringList texts;
    for (QAction* item : form().Popup->actions())
        texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(texts, (QStringList{"描画スタート(&D)", "設定(&S)", "ヘルプ(&H)", "-",
                                  "アプリケーションの終了(&Q)", "-", "初期化ファイルを開く(&I)",
                                  "トレイアイコンをアニメーションする(&A)",
                                  "スタートアップに登録(&R)", "デスクトップにショートカット(&T)"}));
    QStringList help;
    for (QAction* item : form().OPENHELP->actions())
        help << item->text();
    EXPECT_EQ(help,
              (QStringList{"ヘルプを開く(&H)", "作者のブログを開く(&B)", "バージョン情報(&V)"}));
    EXPECT_FALSE(form().STARTDISP->icon().isNull());
    for (QAction* item : {form().N1, form().N3, form().N4})
        EXPECT_TRUE(item->isCheckable());
}

TEST_F(TrayMenuTest, EnablingFollowsTheDisplayState) {
    struct Case {
        DisplayStateValue state;
        bool startFrom; // enabled state of the four items before the menu opens
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {Starting, true, {true, true, true, true}},      // unchanged
        {Starting, false, {false, false, false, false}}, // unchanged
        {Preparing, true, {false, false, false, true}},
        {Idle, false, {true, true, true, true}},
        {Drawing, true, {false, false, false, true}},
        {SettingsOpen, true, {false, false, false, false}},
        {AboutOpen, false, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        setAll(c.startFrom);
        program = ProgramState{};
        enter(c.state);
        form().PopupPopup();
        EXPECT_EQ(enabledStates(), c.expected);
        // The items outside the table are never disabled.
        for (QAction* item :
             {form().H1, form().BLOG, form().OPENINI, form().N1, form().N3, form().N4})
            EXPECT_TRUE(item->isEnabled());
    }
    // A state the rules do not know leaves the items as they are.
    EXPECT_FALSE(menuItemStates(static_cast<DisplayStateValue>(6)));
}

TEST_F(TrayMenuTest, ShiftHeldDisablesOnlyTheShowAndSettingsCommands) {
    enter(Drawing);
    form().PopupPopup(); // VERINFO off, QUIT on
    program.endShow(0, ShowEnd::Stopped);
    fake().shift = true;
    form().PopupPopup();
    EXPECT_EQ(enabledStates(), (std::vector<bool>{false, false, false, true}));
    fake().shift = false;
    form().PopupPopup();
    EXPECT_EQ(enabledStates(), (std::vector<bool>{true, true, true, true}));
}

TEST_F(TrayMenuTest, TicksShowWhetherTheShortcutFilesExistWhenTheMenuOpens) {
    testsupport::writeFile(startupDir + "/" + kShortcut, ownShortcut());
    form().PopupPopup();
    EXPECT_TRUE(form().N3->isChecked());
    EXPECT_EQ(core.settings.STARTUP, 1);
    EXPECT_FALSE(form().N4->isChecked());
    EXPECT_EQ(core.settings.DESKTOP, 0);

    // Deleted by hand while the program runs.
    std::filesystem::remove(startupDir + "/" + kShortcut);
    form().PopupPopup();
    EXPECT_FALSE(form().N3->isChecked());
    EXPECT_EQ(core.settings.STARTUP, 0);

    // A file of the user's under the shortcut's name is not Norvi's shortcut.
    testsupport::writeFile(startupDir + "/" + kShortcut, "export X=1\n");
    form().N3->setChecked(true);
    core.settings.STARTUP = 1;
    form().PopupPopup();
    EXPECT_FALSE(form().N3->isChecked());
    EXPECT_EQ(core.settings.STARTUP, 0);

    // A folder that cannot be found leaves tick and setting as they were.
    form().N4->setChecked(true);
    core.settings.DESKTOP = 1;
    fake().folders.erase(platform::SpecialFolder::Desktop);
    form().PopupPopup();
    EXPECT_TRUE(form().N4->isChecked());
    EXPECT_EQ(core.settings.DESKTOP, 1);
}

TEST_F(TrayMenuTest, AnimationItemStopsAndResumesTheAnimation) {
    TrayAnimation& animation = *form().trayAnimation;
    form().N1->setChecked(true);
    animation.setAnimate(true);
    click(form().N1);
    EXPECT_FALSE(form().N1->isChecked());
    EXPECT_FALSE(animation.animating());
    EXPECT_EQ(core.settings.ANIMATION, 0);
    click(form().N1);
    EXPECT_TRUE(form().N1->isChecked());
    EXPECT_TRUE(animation.animating());
    EXPECT_EQ(animation.interval(), 300);
    EXPECT_EQ(core.settings.ANIMATION, 1);
}

TEST_F(TrayMenuTest, ShortcutItemsCreateAndDelete) {
    struct Case {
        const char* label;
        QAction* TForm1::*item;
        int32_t AppSettings::*setting;
        platform::SpecialFolder folder;
        std::string folderPath;
    };
    const Case cases[] = {
        {"startup", &TForm1::N3, &AppSettings::STARTUP, platform::SpecialFolder::Startup,
         startupDir},
        {"desktop", &TForm1::N4, &AppSettings::DESKTOP, platform::SpecialFolder::Desktop,
         desktopDir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QAction* item = form().*c.item;
        int32_t& setting = core.settings.*c.setting;
        shown.texts.clear();
        fake().launchedArguments.clear();
        fake().watched.clear();

        click(item);
        EXPECT_EQ(fake().launchedArguments.size(), 1u);
        // Nothing is known before the script has ended.
        EXPECT_FALSE(item->isChecked());
        EXPECT_EQ(setting, 0);
        EXPECT_TRUE(shown.texts.empty());
        // The fake launcher runs no script, so the test writes the file the script would
        // make and reports the script's end.
        testsupport::writeFile(c.folderPath + "/" + kShortcut, ownShortcut());
        ASSERT_EQ(fake().watched.size(), 1u);
        fake().watched.back()(0);
        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(setting, 1);
        EXPECT_EQ(shown.texts, std::vector<std::string>{"ショートカットを作成しました。"});

        click(item);
        EXPECT_FALSE(item->isChecked());
        EXPECT_EQ(setting, 0);
        EXPECT_FALSE(std::filesystem::exists(c.folderPath + "/" + kShortcut));
        EXPECT_EQ(shown.texts.back(), "ショートカットを削除しました。");
    }
}

TEST_F(TrayMenuTest, AFailingScriptLeavesTheItemUnticked) {
    for (QAction* item : {form().N3, form().N4}) {
        SCOPED_TRACE(item->objectName().toStdString());
        fake().watched.clear();
        shown.texts.clear();
        click(item);
        ASSERT_EQ(fake().watched.size(), 1u);
        fake().watched.back()(2);
        EXPECT_FALSE(item->isChecked());
        EXPECT_EQ(shown.texts, std::vector<std::string>{"ショートカットの作成を失敗しました。"});
    }
    EXPECT_EQ(core.settings.STARTUP, 0);
    EXPECT_EQ(core.settings.DESKTOP, 0);
}

TEST_F(TrayMenuTest, MissingScriptLeavesTheItemUnticked) {
    std::filesystem::remove(programDir + "/makeShortcut.sh");
    click(form().N3);
    EXPECT_FALSE(form().N3->isChecked());
    EXPECT_EQ(core.settings.STARTUP, 0);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"必要な sh ファイルがありません。",
                                                     "ショートカットの作成を失敗しました。"}));
}

TEST_F(TrayMenuTest, FailedDeletionsKeepTheSettingAndOnlyTheDesktopItemShowsTheCode) {
    // The ticks came from the settings at start; now neither folder can be found.
    fake().folders.clear();
    core.settings.STARTUP = 1;
    core.settings.DESKTOP = 1;
    form().N3->setChecked(true);
    form().N4->setChecked(true);

    click(form().N3);
    EXPECT_EQ(shown.texts, std::vector<std::string>{"ショートカットの削除を失敗しました。"});
    EXPECT_FALSE(form().N3->isChecked());
    EXPECT_EQ(core.settings.STARTUP, 1);

    shown.texts.clear();
    click(form().N4);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"0", "ショートカットの削除を失敗しました。"}));
    EXPECT_FALSE(form().N4->isChecked());
    EXPECT_EQ(core.settings.DESKTOP, 1);

    // The folder exists but the file does not: the "not found" code.
    fake().folders[platform::SpecialFolder::Desktop] = desktopDir;
    form().N4->setChecked(true);
    shown.texts.clear();
    click(form().N4);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"1", "ショートカットの削除を失敗しました。"}));
}

TEST_F(TrayMenuTest, SettingsCommandOpensTheDialogInItsOwnState) {
    DialogValues values{6, 2, 60000, 30, 5, 30, 1, 1};
    TForm4 dialog(values);
    Form4 = &dialog;
    QObject::connect(&dialog, &TForm4::closed, [this] { program.closeDialog(fake().now); });

    program.shiftKey.down = true;
    form().SETTINGClick();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(program.state(), Idle);

    program.shiftKey.down = false;
    form().SETTINGClick();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(program.state(), SettingsOpen);
    EXPECT_FALSE(dialog.findChild<QPushButton*>("SaveButton")->isEnabled());
    EXPECT_TRUE(dialog.Timer1.isActive());
    form().PopupPopup();
    EXPECT_FALSE(form().QUIT->isEnabled());

    fake().now = 5000;
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(program.state(), Idle);
    EXPECT_EQ(program.idleStartTime(), 5000u);
    Form4 = nullptr;
}

TEST_F(TrayMenuTest, VersionCommandShowsTheAboutBoxModally) {
    program.shiftKey.down = true;
    form().VERINFOClick(); // does nothing, so it returns at once
    EXPECT_EQ(program.state(), Idle);
    program.shiftKey.down = false;

    QString title;
    DisplayStateValue stateWhileOpen = Starting;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        stateWhileOpen = program.state();
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
            if (button->text() == "OK")
                button->click();
    });
    form().VERINFOClick();
    EXPECT_EQ(title, "バージョン情報");
    EXPECT_EQ(stateWhileOpen, AboutOpen);
    EXPECT_EQ(program.state(), Idle);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
