// Starting the shell scripts that lie beside the program. They are named without a
// folder on their command lines, so each start first makes the program folder the
// process's current directory; it stays so for the rest of the run.
#pragma once

#include "platform/Platform.h"
#include "shell/ShortcutResults.h"

#include <string>

// Starts the command line (split at blanks, no shell) without waiting for it.
// True when the new process was created.
bool launchCommand(const std::string& commandLine);

// Starts the command line of `script`, one of the scripts that open a file or page, like
// launchCommand. Should it end with a failure, a notice says what went wrong, naming
// `target`, what it was to open. True when the script's process was created.
bool launchOpeningScript(const std::string& commandLine, const std::string& script,
                         const std::string& target);

// Makes the program folder the current directory. False when that is impossible.
bool enterProgramFolder();

// The path of `name` in the program folder.
std::string inProgramFolder(const std::string& name);

// Starts "/bin/sh makeShortcut.sh NAME PROGRAM FLAG" in the program folder. The parts are
// not quoted: a name with a blank reaches the script as two arguments.
ScriptRunResult runShortcutScript(const std::string& name, const std::string& programFile,
                                  const std::string& flag);

// Has the script create the shortcut `name` for the running program in `folder` (the
// autostart folder or the desktop; any other folder gives false without a message).
// True means only that the script was started. Shows its own message on failure.
bool createShortcut(platform::SpecialFolder folder, const std::string& name);
