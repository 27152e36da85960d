// Starting the shell scripts that lie beside the program. They are named without a
// folder on their command lines, so each start first makes the program folder the
// process's current directory; it stays so for the rest of the run.
#pragma once

#include "platform/Platform.h"
#include "shell/ShortcutResults.h"

#include <functional>
#include <string>

// Starts the command line (split at blanks, no shell) without waiting for it.
// True when the new process was created.
bool launchCommand(const std::string& commandLine);

// Starts the command line of `script`, one of the scripts that open a file or page, like
// launchCommand. If it ends with a failure, a notice says what went wrong and names
// `target`, the file or page it had to open. True when the script's process was created.
bool launchOpeningScript(const std::string& commandLine, const std::string& script,
                         const std::string& target);

// Makes the program folder the current directory. False when that is impossible.
bool enterProgramFolder();

// The path of `name` in the program folder.
std::string inProgramFolder(const std::string& name);

// The running program file's path, as its shortcuts start it. A program file replaced while
// it runs (by a new build) gets " (deleted)" added to its name by the kernel; the
// shortcuts must start the file that has the name now.
std::string runningProgramPath();

// The exit code of makeShortcut.sh when the shortcut's name holds a file it did not write.
inline constexpr int kShortcutNameTaken = 3;

// Starts "/bin/sh makeShortcut.sh NAME PROGRAM FLAG" in the program folder, each word one
// argument whatever blanks it holds; `ended` gets the script's exit code from the event
// loop once it has ended, and runs only when the script was Started.
ScriptRunResult runShortcutScript(const std::string& name, const std::string& programFile,
                                  const std::string& flag, std::function<void(int)> ended);

// Has the script create the shortcut `name` for the running program in `folder` (the
// autostart folder or the desktop). `done` runs once with the outcome: from the event loop
// when the script has ended (Made only when it exited 0), or before this returns when no
// script was started: for any other folder (Failed), for a name that holds something not
// known as Norvi's shortcut (NameTaken), or after a message saying why the script could not
// be started (Failed).
void createShortcut(platform::SpecialFolder folder, const std::string& name,
                    std::function<void(ShortcutCreateResult)> done);

// createShortcut, returning its outcome: the event loop runs meanwhile, as it does while a
// message box is open. `ending` is called every tenth of a second and returns whether the
// program has begun to end (a quit request does not end a loop that runs before the
// program's own); the wait then gives up with Failed.
ShortcutCreateResult createShortcutAndWait(platform::SpecialFolder folder, const std::string& name,
                                           const std::function<bool()>& ending);
