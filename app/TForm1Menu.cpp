// The popup menu of the tray icon and the display window: its items, their enabling and
// the commands that belong to the menu itself.
#include "app/CAllocTex.h"
#include "app/TForm1.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "settings/TForm4.h"
#include "shell/OpenCommands.h"
#include "shell/TAboutBox.h"
#include "shell/TrayAnimation.h"
#include "shell/TrayMenuRules.h"
#include "shell/TrayPictures.h"

#include <QMenu>
#include <QPointer>

// Builds the menu, the icon lists and the tray animation that the other methods here use through
// members. It has to run before setUpTrayIcon and PopupPopup, which use these pointers without a
// null check. The menu is created without a parent, so no Qt parent deletes it.
void TForm1::createPopup() {
    Popup = new QMenu;
    Popup->setObjectName("Popup");
    // The member pointer is captured by value, because the connection outlives this call. With the
    // form as receiver, Qt drops the connection when the form is destroyed.
    auto add = [this](QMenu* menu, const char* name, const QString& caption,
                      void (TForm1::*click)()) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(name);
        connect(item, &QAction::triggered, this, [this, click] { (this->*click)(); });
        return item;
    };
    STARTDISP =
        add(Popup, "STARTDISP", QStringLiteral("描画スタート(&D)"), &TForm1::STARTDISPClick);
    STARTDISP->setIcon(startDisplayBitmap());
    SETTING = add(Popup, "SETTING", QStringLiteral("設定(&S)"), &TForm1::SETTINGClick);
    OPENHELP = Popup->addMenu(QStringLiteral("ヘルプ(&H)"));
    OPENHELP->setObjectName("OPENHELP");
    H1 = add(OPENHELP, "H1", QStringLiteral("ヘルプを開く(&H)"), &TForm1::H1Click);
    BLOG = add(OPENHELP, "BLOG", QStringLiteral("作者のブログを開く(&B)"), &TForm1::BLOGClick);
    VERINFO = add(OPENHELP, "VERINFO", QStringLiteral("バージョン情報(&V)"), &TForm1::VERINFOClick);
    N2 = Popup->addSeparator();
    N2->setObjectName("N2");
    QUIT = add(Popup, "QUIT", QStringLiteral("アプリケーションの終了(&Q)"), &TForm1::QUITClick);
    // Qt menus have no second column, so the second column's items follow a separator.
    Popup->addSeparator();
    OPENINI =
        add(Popup, "OPENINI", QStringLiteral("初期化ファイルを開く(&I)"), &TForm1::OPENINIClick);
    N1 = add(Popup, "N1", QStringLiteral("トレイアイコンをアニメーションする(&A)"),
             &TForm1::N1Click);
    N3 = add(Popup, "N3", QStringLiteral("スタートアップに登録(&R)"), &TForm1::N3Click);
    N4 = add(Popup, "N4", QStringLiteral("デスクトップにショートカット(&T)"), &TForm1::N4Click);
    // Qt inverts the tick of a checkable action before it emits triggered; N1Click, N3Click and
    // N4Click all count on that.
    for (QAction* item : {N1, N3, N4})
        item->setCheckable(true);
    // Setting a tick from code emits toggled, not triggered, so N1Click does not run here.
    N1->setChecked(true);
    connect(Popup, &QMenu::aboutToShow, this, [this] { PopupPopup(); });

    ImageList1 = imageList1();
    ImageList2 = imageList2();
    trayAnimation = new TrayAnimation(this);
    trayAnimation->setRestingIcon(starIcon());
    trayAnimation->setFrames(ImageList2);
    // Frames and interval are starting values that hold until setUpTrayIcon puts those of the
    // settings in their place.
    trayAnimation->setInterval(500);
}

// Brings the animation and the three ticks in line with the settings. An ANIMATEPATTERN of 1 picks
// ImageList1 and any other value ImageList2; the on/off settings count as on only when they are
// exactly 1.
void TForm1::setUpTrayIcon() {
    trayAnimation->setFrames(core_.settings.ANIMATEPATTERN == 1 ? ImageList1 : ImageList2);
    trayAnimation->setInterval(core_.settings.ANIMATEINTERVAL);
    trayAnimation->setAnimate(core_.settings.ANIMATION == 1);
    N1->setChecked(core_.settings.ANIMATION == 1);
    N3->setChecked(core_.settings.STARTUP == 1);
    N4->setChecked(core_.settings.DESKTOP == 1);
}

// Runs just before the menu appears. With Shift down only the two items below are greyed, and the
// rest keep the enabling they had.
void TForm1::PopupPopup() {
    // Ask the display now instead of using the monitor's last check.
    if (platform::current().shiftDown()) {
        STARTDISP->setEnabled(false);
        SETTING->setEnabled(false);
    } else {
        enableMenuItems();
    }
    // An empty result leaves the tick as it stands; the same holds for N4 below.
    if (auto tick = tickFromPresence(platform::SpecialFolder::Startup, core_.settings.SHORTCUT,
                                     core_.settings.STARTUP))
        N3->setChecked(*tick);
    if (auto tick = tickFromPresence(platform::SpecialFolder::Desktop, core_.settings.SHORTCUT,
                                     core_.settings.DESKTOP))
        N4->setChecked(*tick);
}

void TForm1::enableMenuItems() {
    std::optional<MenuItemStates> states = menuItemStates(program_.state());
    if (!states)
        return;
    STARTDISP->setEnabled(states->startDisplay);
    SETTING->setEnabled(states->setting);
    VERINFO->setEnabled(states->versionInfo);
    QUIT->setEnabled(states->quit);
}

void TForm1::N1Click() {
    // The action has already inverted its tick.
    bool on = N1->isChecked();
    trayAnimation->setInterval(core_.settings.ANIMATEINTERVAL);
    trayAnimation->setAnimate(on);
    // This changes the settings in memory only; writeBackSettings stores the value.
    core_.settings.ANIMATION = on ? 1 : 0;
}

namespace {

// The action has already inverted its tick. The script's result may arrive after the menu
// is gone, so the item is updated through a guarded pointer.
void clickShortcutItem(QAction* item, platform::SpecialFolder folder, int32_t& setting,
                       const std::string& shortcutName, bool showDeleteCode) {
    QPointer<QAction> shown = item;
    auto setTick = [shown](bool ticked) {
        if (shown)
            shown->setChecked(ticked);
    };
    toggleShortcutItem(!item->isChecked(), {folder, &setting, setTick, showDeleteCode},
                       shortcutName);
}

} // namespace

void TForm1::N3Click() {
    clickShortcutItem(N3, platform::SpecialFolder::Startup, core_.settings.STARTUP,
                      core_.settings.SHORTCUT, false);
}

void TForm1::N4Click() {
    clickShortcutItem(N4, platform::SpecialFolder::Desktop, core_.settings.DESKTOP,
                      core_.settings.SHORTCUT, true);
}

void TForm1::STARTDISPClick() {
    if (program_.shiftKey.down)
        return;
    requestShowStart(true);
}

void TForm1::SETTINGClick() {
    if (program_.shiftKey.down || !Form4)
        return;
    // A show running under the dialog ends when its frame loop returns.
    requestStop(ShowEnd::Stopped);
    program_.openSettings();
    Form4->openDialog();
}

void TForm1::VERINFOClick() {
    if (program_.shiftKey.down)
        return;
    program_.openAbout();
    {
        TAboutBox aboutBox;
        aboutBox.exec();
    }
    program_.closeDialog(platform::current().milliseconds());
}

void TForm1::H1Click() {
    openHelp();
}

void TForm1::BLOGClick() {
    openBlog();
}

void TForm1::OPENINIClick() {
    openSettingsFile();
}

void TForm1::QUITClick() {
    if (program_.shiftKey.down)
        return;
    if (!messages::askYesNo("ノルビ(Norvi.exe)を終了します。", "確認"))
        return;
    // The show ends when its frame loop returns; the shutdown runs after the event loop.
    requestStop(ShowEnd::Quit);
    program_.requestQuit();
}
