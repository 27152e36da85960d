// A progress-line sink that keeps the lines it receives. It is installed while it lives.
#pragma once

#include "platform/ProgressLog.h"

#include <string>
#include <vector>

namespace testsupport {

class RecordedLines : public ProgressSink {
public:
    RecordedLines() { setProgressSink(this); }
    ~RecordedLines() override { setProgressSink(nullptr); }
    RecordedLines(const RecordedLines&) = delete;
    RecordedLines& operator=(const RecordedLines&) = delete;
    void append(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

} // namespace testsupport
