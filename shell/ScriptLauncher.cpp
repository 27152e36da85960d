#include "shell/ScriptLauncher.h"

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "settings/ProgramFolder.h"
#include "shell/ScriptExitMessages.h"
#include "shell/Shortcuts.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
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

std::string runningProgramPath() {
    std::string path = platform::current().executablePath();
    const std::string deleted = " (deleted)";
    // A file that really has such a name is there to be found.
    if (path.size() > deleted.size() && path.ends_with(deleted) && !platform::fileExists(path))
        path.resize(path.size() - deleted.size());
    return path;
}

ScriptRunResult runShortcutScript(const std::string& name, const std::string& programFile,
                                  const std::string& flag, std::function<void(int)> ended) {
    if (!platform::isRegularFile(inProgramFolder("makeShortcut.sh")))
        return ScriptRunResult::ScriptMissing;
    // Started elsewhere, the script would look for the program in the wrong folder.
    if (!enterProgramFolder())
        return ScriptRunResult::StartFailed;
    const std::vector<std::string> arguments = {"/bin/sh", "makeShortcut.sh", name, programFile,
                                                flag};
    return platform::current().launchWatchedArguments(arguments, std::move(ended))
               ? ScriptRunResult::Started
               : ScriptRunResult::StartFailed;
}

void createShortcut(platform::SpecialFolder folder, const std::string& name,
                    std::function<void(ShortcutCreateResult)> done) {
    std::string flag;
    if (folder == platform::SpecialFolder::Startup)
        flag = "1";
    else if (folder == platform::SpecialFolder::Desktop)
        flag = "0";
    else
        return done(ShortcutCreateResult::Failed);
    const std::string program = runningProgramPath();
    // The script refuses too; asked first, the user hears why without a script started.
    if (shortcutPresence(folder, name, program) == ShortcutPresence::Foreign)
        return done(ShortcutCreateResult::NameTaken);
    auto ended = [done](int exitCode) {
        if (exitCode == 0)
            done(ShortcutCreateResult::Made);
        else
            done(exitCode == kShortcutNameTaken ? ShortcutCreateResult::NameTaken
                                                : ShortcutCreateResult::Failed);
    };
    switch (runShortcutScript(name, platform::fileNamePart(program), flag, ended)) {
    case ScriptRunResult::Started:
        return;
    case ScriptRunResult::ScriptMissing:
        messages::showMessage(kScriptMissing);
        return done(ShortcutCreateResult::Failed);
    case ScriptRunResult::StartFailed:
        break;
    }
    messages::showMessage(kStartFailed);
    done(ShortcutCreateResult::Failed);
}

ShortcutCreateResult createShortcutAndWait(platform::SpecialFolder folder, const std::string& name,
                                           const std::function<bool()>& ending) {
    // The outcome may come after this has returned (the program was ending): it then goes
    // into a result that nobody reads any more.
    auto outcome = std::make_shared<std::optional<ShortcutCreateResult>>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting = &loop;
    createShortcut(folder, name, [outcome, waiting](ShortcutCreateResult result) {
        *outcome = result;
        if (waiting)
            waiting->quit();
    });
    if (outcome->has_value() || ending())
        return outcome->value_or(ShortcutCreateResult::Failed);
    QTimer endingLook;
    QObject::connect(&endingLook, &QTimer::timeout, &loop, [&] {
        if (ending())
            loop.quit();
    });
    endingLook.start(100);
    loop.exec();
    return outcome->value_or(ShortcutCreateResult::Failed);
}
