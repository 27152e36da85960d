#include "shell/OpenCommands.h"

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "settings/CIniFile.h"
#include "shell/ScriptLauncher.h"

#include <string>

namespace {

const char* const kExecFailed = "Exec()コマンドの実行を失敗しました。";
const char* const kHelpPage = "Help/Help.htm";
// The page is openblog.sh's choice; messages name it by the script.
const char* const kBlogPage = "openblog.sh で開くページ";

// A script that starts and then fails reports later, through launchOpeningScript.
void launchInProgramFolder(const std::string& commandLine, const std::string& script,
                           const std::string& target) {
    if (!enterProgramFolder() || !launchOpeningScript(commandLine, script, target))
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
    launchInProgramFolder("/bin/sh openfile.sh " + fileName, "openfile.sh", fileName);
}

void openBlog() {
    if (!platform::isRegularFile(inProgramFolder("openblog.sh"))) {
        messages::showMessage("openblog.shファイルがありません。");
        return;
    }
    launchInProgramFolder("/bin/sh openblog.sh", "openblog.sh", kBlogPage);
}

void openHelp() {
    if (!platform::isRegularFile(inProgramFolder(kHelpPage))) {
        messages::showMessage("ヘルプファイルがありません。");
        return;
    }
    launchInProgramFolder("/bin/sh openfile.sh " + std::string(kHelpPage), "openfile.sh",
                          kHelpPage);
}
