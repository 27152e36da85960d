#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <vector>

namespace messages {

namespace {
Presenter presenter;
std::string noticeTitle;
bool withdrawn = false;
// Boxes open now, innermost last (a handler running inside one box may open another).
std::vector<QPointer<QMessageBox>> openBoxes;

// Runs the box unless the program is ending; Cancel stands for a withdrawn box.
int runBox(QMessageBox& box) {
    if (withdrawn)
        return QMessageBox::Cancel;
    openBoxes.emplace_back(&box);
    const int answer = box.exec();
    openBoxes.pop_back();
    return withdrawn ? QMessageBox::Cancel : answer;
}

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
    if (withdrawn)
        return;
    QMessageBox box(QMessageBox::NoIcon, q(noticeTitle), q(text), QMessageBox::Ok);
    runBox(box);
}

bool askYesNo(const std::string& text, const std::string& caption) {
    if (presenter.ask)
        return presenter.ask(text, caption);
    QMessageBox box(QMessageBox::Question, q(caption), q(text), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return runBox(box) == QMessageBox::Yes;
}

void withdrawAll() {
    withdrawn = true;
    for (const QPointer<QMessageBox>& box : openBoxes)
        if (box)
            box->done(QMessageBox::Cancel);
}

} // namespace messages
