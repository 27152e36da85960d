// Runs one of the shipped shell scripts the way norvi does, but with a chosen folder and
// environment, and collects what it prints.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct ScriptRun {
    int exitCode = -1; // 128 + signal when killed
    std::string out;
    std::string err;
};

// Runs the program argv[0] (a full path) in `folder` with exactly `environment`. Returns
// once it and every process it left holding its output have finished.
ScriptRun runProgram(const std::vector<std::string>& argv, const std::string& folder,
                     const std::map<std::string, std::string>& environment);

// "/bin/sh SCRIPT ARGS...", as norvi starts its scripts.
ScriptRun runScript(const std::string& script, const std::vector<std::string>& args,
                    const std::string& folder,
                    const std::map<std::string, std::string>& environment);

} // namespace testsupport
