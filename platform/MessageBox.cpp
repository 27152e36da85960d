#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace messages {

namespace {
Presenter presenter;
std::string noticeTitle;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

void setTitle(const std::string& title) {
    noticeTitle = title;
}

void setPresenter(Presenter p) {
    presenter = std::move(p);
}

void showMessage(const std::string& text) {
    if (presenter.show) {
        presenter.show(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, q(noticeTitle), q(text), QMessageBox::Ok);
    box.exec();
}

bool askYesNo(const std::string& text, const std::string& caption) {
    if (presenter.ask)
        return presenter.ask(text, caption);
    QMessageBox box(QMessageBox::Question, q(caption), q(text), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

} // namespace messages
