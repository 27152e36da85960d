#include "platform/ProgressLog.h"

namespace {
ProgressSink* installedSink = nullptr;
} // namespace

void setProgressSink(ProgressSink* sink) {
    installedSink = sink;
}

ProgressSink* progressSink() {
    return installedSink;
}

void addProgressLine(const std::string& text) {
    if (installedSink)
        installedSink->append(text);
}
