#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace messages {

namespace {
Presenter presenter;
std::string noticeTitle;
bool withdrawn = false;
// Boxes open now, innermost last (a handler running inside one box may open another).
std::vector<QPointer<QMessageBox>> openBoxes;
// Notices shown by notify and not yet closed.
std::vector<QPointer<QMessageBox>> openNotices;

// A box must not hide under a window of ours that stays on top, such as a running show's.
bool aWindowStaysOnTop() {
    for (const QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->flags().testFlag(Qt::WindowStaysOnTopHint))
            return true;
    return false;
}

// Runs the box unless the program is ending; Cancel stands for a withdrawn box.
int runBox(QMessageBox& box) {
    if (withdrawn)
        return QMessageBox::Cancel;
    if (aWindowStaysOnTop())
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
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

void notify(const std::string& text) {
    if (presenter.show) {
        presenter.show(text);
        return;
    }
    if (withdrawn)
        return;
    auto* box = new QMessageBox(QMessageBox::NoIcon, q(noticeTitle), q(text), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // A notice left open when the event loop ends would outlive the application.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, box, [box] { delete box; });
    std::erase_if(openNotices, [](const QPointer<QMessageBox>& open) { return !open; });
    openNotices.emplace_back(box);
    box->show();
    box->raise();
    box->activateWindow();
}

bool isNoticeOpen(const std::string& text) {
    const QString wanted = q(text);
    return std::any_of(openNotices.begin(), openNotices.end(),
                       [&](const QPointer<QMessageBox>& box) {
                           return box && box->isVisible() && box->text() == wanted;
                       });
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
    for (const QPointer<QMessageBox>& notice : openNotices)
        if (notice)
            notice->done(QMessageBox::Cancel);
}

} // namespace messages
