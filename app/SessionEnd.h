// Turns the end of the desktop session into the program's end-of-session path: the
// session manager's commit request, and SIGTERM, SIGHUP or SIGINT.
#pragma once

class QObject;

void watchSessionEnd(QObject* owner);
