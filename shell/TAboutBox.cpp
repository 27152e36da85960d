#include "shell/TAboutBox.h"

#include "shell/TrayPictures.h"
#include "ui_TAboutBox.h"

#include <QGuiApplication>
#include <QScreen>

TAboutBox::TAboutBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::TAboutBox>()) {
    ui_->setupUi(this);
    setWindowIcon(starIcon());
    ui_->Image1->setPixmap(aboutPicture(ui_->Image1->width()));
    // Pixel sizes cannot be written in a Designer file; the names read as the layout asks.
    for (QLabel* label : {ui_->Label1, ui_->Label2}) {
        QFont font = label->font();
        font.setPixelSize(21);
        label->setFont(font);
    }
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TAboutBox::~TAboutBox() = default;
