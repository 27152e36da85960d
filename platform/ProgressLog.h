// Progress lines for the info panel. Code below the panel reports through this sink
// without knowing the panel; the panel installs itself once it exists, and until then the
// lines go nowhere.
#pragma once

#include <string>

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void append(const std::string& text) = 0;
};

// The sink that receives the lines from now on; null drops them.
void setProgressSink(ProgressSink* sink);
ProgressSink* progressSink();

// Appends a progress line when a sink is installed.
void addProgressLine(const std::string& text);
