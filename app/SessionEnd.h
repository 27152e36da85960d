// Connects the program to the desktop session: the session manager's commit request
// saves the settings; its die (a quit of the event loop), and SIGTERM, SIGHUP or SIGINT
// take the program's end-of-session path.
#pragma once

class QObject;

void watchSessionEnd(QObject* owner);
