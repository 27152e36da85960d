#include "render/InfoLog.h"

#include <utility>

#include <QPlainTextEdit>

InfoLog infoLog;
bool infoPanelReady = false;

void markInfoPanelReady() {
    infoPanelReady = true;
    setProgressSink(&infoLog);
}

void resetInfoPanel() {
    infoPanelReady = false;
    if (progressSink() == &infoLog)
        setProgressSink(nullptr);
    infoLog = InfoLog();
}

void InfoLog::attach(QPlainTextEdit* memo, int lineCount, int firstLine, int lastLine) {
    memo_ = memo;
    lineCount_ = lineCount;
    firstLine_ = firstLine;
    lastLine_ = lastLine;
    cursor_ = firstLine - 1;
    lines_.clear();
    for (int i = 0; i < lineCount; ++i)
        lines_.insert(i, QString());
    show();
}

void InfoLog::append(const std::string& text) {
    if (cursor_ < lastLine_) {
        ++cursor_;
        setLine(cursor_, text);
        return;
    }
    for (int i = firstLine_ + 1; i <= lastLine_; ++i)
        lines_[i - 1] = lines_[i];
    setLine(lastLine_, text);
}

void InfoLog::setLine(int index, const std::string& text) {
    if (index < 0 || index >= lines_.size())
        return;
    // The rate line is set every twenty frames and its text rarely changes. Skip unchanged
    // text, because setPlainText lays out the whole memo again.
    QString line = QString::fromStdString(text);
    if (line == lines_[index])
        return;
    lines_[index] = std::move(line);
    show();
}

void InfoLog::show() {
    if (memo_)
        memo_->setPlainText(lines_.join(QLatin1Char('\n')));
}
