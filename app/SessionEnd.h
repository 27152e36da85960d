// Connects the program to the desktop session. The session manager's commit request saves
// the settings. Its die message (a quit of the event loop), and SIGTERM, SIGHUP or SIGINT,
// take the program's end-of-session path.
#pragma once

#include <functional>

class ProgramState;
class QObject;

// What the session's requests do. Empty until the forms exist: before that, a request only
// ends the program, because nothing that needs saving is held yet.
struct SessionActions {
    std::function<void()> commitData; // write the settings back; the program keeps running
    std::function<void()> endSession; // the end-of-session path
};

// `program` and `actions` must outlive `owner`.
void watchSessionEnd(QObject* owner, ProgramState& program, const SessionActions& actions);
