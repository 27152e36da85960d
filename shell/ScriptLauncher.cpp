#include "shell/ScriptLauncher.h"

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "settings/ProgramFolder.h"
#include "shell/ScriptExitMessages.h"

#include <unistd.h>

namespace {
const char* const kScriptMissing = "必要な sh ファイルがありません。";
const char* const kStartFailed = "Exec()の実行を失敗しました。";
} // namespace

bool launchCommand(const std::string& commandLine) {
    return platform::current().launchCommand(commandLine);
}

bool launchOpeningScript(const std::string& commandLine, const std::string& script,
                         const std::string& target) {
    return platform::current().launchWatchedCommand(commandLine, [script, target](int exitCode) {
        if (exitCode == 0)
            return;
        // The shell cannot run a script that is not there; its exit code then says little.
        if (!platform::isRegularFile(inProgramFolder(script)))
            messages::notify(script + "ファイルがありません。");
        else
            messages::notify(scriptExitMessage(exitCode, script, target));
    });
}

std::string inProgramFolder(const std::string& name) {
    return programFolder() + "/" + name;
}

bool enterProgramFolder() {
    std::string folder = programFolder();
    return ::chdir(folder.empty() ? "/" : folder.c_str()) == 0;
}

ScriptRunResult runShortcutScript(const std::string& name, const std::string& programFile,
                                  const std::string& flag) {
    if (!platform::isRegularFile(inProgramFolder("makeShortcut.sh")))
        return ScriptRunResult::ScriptMissing;
    // Started elsewhere, the script would look for the program in the wrong folder.
    if (!enterProgramFolder())
        return ScriptRunResult::StartFailed;
    std::string commandLine = "/bin/sh makeShortcut.sh " + name + " " + programFile + " " + flag;
    return launchCommand(commandLine) ? ScriptRunResult::Started : ScriptRunResult::StartFailed;
}

bool createShortcut(platform::SpecialFolder folder, const std::string& name) {
    std::string flag;
    if (folder == platform::SpecialFolder::Startup)
        flag = "1";
    else if (folder == platform::SpecialFolder::Desktop)
        flag = "0";
    else
        return false;
    std::string programFile = platform::fileNamePart(platform::current().executablePath());
    switch (runShortcutScript(name, programFile, flag)) {
    case ScriptRunResult::Started:
        return true;
    case ScriptRunResult::ScriptMissing:
        messages::showMessage(kScriptMissing);
        return false;
    case ScriptRunResult::StartFailed:
        break;
    }
    messages::showMessage(kStartFailed);
    return false;
}
