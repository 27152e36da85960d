#include "shell/OpenCommands.h"

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "settings/CIniFile.h"
#include "shell/ScriptLauncher.h"

#include <string>

namespace {

const char* const kExecFailed = "Exec()コマンドの実行を失敗しました。";

void launchInProgramFolder(const std::string& commandLine) {
    if (!enterProgramFolder() || !launchCommand(commandLine))
        messages::showMessage(kExecFailed);
}

} // namespace

void openSettingsFile() {
    if (!platform::isRegularFile(inProgramFolder("openfile.sh"))) {
        messages::showMessage("openfile.shファイルがありません。");
        return;
    }
    std::string fileName = platform::fileNamePart(settingsFile.path);
    if (fileName.empty() || !platform::isRegularFile(inProgramFolder(fileName))) {
        messages::showMessage("初期化ファイル(Settei.ini)がありません。");
        return;
    }
    launchInProgramFolder("/bin/sh openfile.sh " + fileName);
}

void openBlog() {
    if (!platform::isRegularFile(inProgramFolder("openblog.sh"))) {
        messages::showMessage("openblog.shファイルがありません。");
        return;
    }
    launchInProgramFolder("/bin/sh openblog.sh");
}

void openHelp() {
    if (!platform::isRegularFile(inProgramFolder("Help/Help.htm"))) {
        messages::showMessage("ヘルプファイルがありません。");
        return;
    }
    launchInProgramFolder("/bin/sh openfile.sh Help/Help.htm");
}
