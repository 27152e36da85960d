// The info panel's nine-line buffer: line 0 holds the frame rate, lines 1 to 8 scroll
// the last eight progress messages.
#pragma once

#include "platform/ProgressLog.h"

#include <QStringList>
#include <string>

class QPlainTextEdit;

class InfoLog : public ProgressSink {
public:
    void attach(QPlainTextEdit* memo, int lineCount, int firstLine, int lastLine);
    // Adds one message to the log, scrolling the oldest out when the log is full.
    void append(const std::string& text) override;
    // Replaces one line; index 0 is the frame-rate line.
    void setLine(int index, const std::string& text);

    const QStringList& lines() const { return lines_; }
    int cursor() const { return cursor_; }

private:
    void show();

    QPlainTextEdit* memo_ = nullptr;
    int firstLine_ = 1;
    int lastLine_ = 8;
    int lineCount_ = 0;
    int cursor_ = 0;
    QStringList lines_;
};

extern InfoLog infoLog;
// Set once the info panel exists; nobody writes progress lines before that.
extern bool infoPanelReady;

// The panel exists from now on: infoPanelReady is set and progress lines reach infoLog.
void markInfoPanelReady();
// Back to the state before the panel existed (for tests).
void resetInfoPanel();
