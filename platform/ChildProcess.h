// Starting programs from a command line split at blanks or from a list of arguments (no
// shell either way), and learning how a started program ended without ever waiting for it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The words of a command line: runs of characters between blanks.
std::vector<std::string> splitAtBlanks(const std::string& commandLine);

// Starts the command line's program in a new session and returns whether it runs.
// With `detach` a short-lived intermediate child starts it, so that it is never the
// caller's child and never waited for; `started` gets 0 then. Otherwise `started` gets the
// program's process id, which the caller must collect.
bool startProgram(const std::string& commandLine, bool detach, pid_t* started);
// Like startProgram, with the program (arguments[0], looked for in PATH when it holds no
// "/") and its arguments given one by one: nothing is split or joined.
bool startProgramArguments(const std::vector<std::string>& arguments, bool detach, pid_t* started);

// Starts the command line in a session of its own and returns as soon as the program runs.
// Once it has ended, `ended` runs once from the calling thread's event loop with its exit
// code (128 + the signal's number when a signal ended it). False when the program could
// not be started; `ended` then never runs, and neither does it when the program outlives
// the application.
bool spawnWatched(const std::string& commandLine, std::function<void(int exitCode)> ended);
// Like spawnWatched, with the arguments given one by one as for startProgramArguments.
bool spawnWatchedArguments(const std::vector<std::string>& arguments,
                           std::function<void(int exitCode)> ended);

} // namespace platform
