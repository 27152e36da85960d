#include "app/FailurePolicy.h"

#include "app/CAllocTex.h"
#include "app/PhotoShortage.h"
#include "app/PhotoSupply.h"
#include "app/ProgramState.h"
#include "platform/MessageBox.h"
#include "settings/CIniFile.h"

namespace {

const char* const textureFailure = "テクスチャの作成を失敗しました。";

// The message box shows why, and the program ends once it is answered.
void endWithMessage(ProgramState& program, const std::string& message) {
    messages::showMessage(message);
    program.requestQuit();
}

// The program's own folder has too few photos. Settei.ini records why the program ended.
void endForTooFewPhotos(ProgramState& program, const std::string& message) {
    settingsFile.writeString("ERRORMSG", "画像ファイルが足りない");
    endWithMessage(program, message);
}

// Unreadable photos left fewer than L. A library waits for other photos to take their place
// and shows a message once; the program's own folder ends the program.
void tellTooFewPhotos(PhotoSupply& supply, const CAllocTex& core, ProgramState& program) {
    ShortageReport report;
    report.cause = PhotoShortage::TooFew;
    report.folders = supply.photoFolders();
    report.library = core.settings.photoLibrary;
    report.ready = core.catalogue.photoFiles.size();
    report.setAside = core.catalogue.setAside.size();
    if (report.library)
        supply.tellShortage(report, false);
    else
        endForTooFewPhotos(program, supply.shortageMessage(report));
}

} // namespace

void tellUnreadablePhotos() {
    messages::notify(textureFailure);
}

void endStartUp(ProgramState& program, const ShortageReport& why, int32_t L,
                const std::string& importLogPath) {
    const std::string message = failedStartText(shortageText(why, L, importLogPath));
    if (why.cause == PhotoShortage::TooFew)
        endForTooFewPhotos(program, message);
    else
        endWithMessage(program, message);
}

bool beginShowSupply(PhotoSupply& supply, CAllocTex& core, ProgramState& program,
                     bool askedByUser) {
    switch (supply.prepareShow(core)) {
    case ShowSupply::Ready:
        supply.setPaused(true);
        return true;
    case ShowSupply::Waiting:
        // A library's causes are shown as its looks find them; when the user asks for a
        // show, the cause is shown again.
        if (askedByUser)
            supply.tellShortage(supply.shortage(core.catalogue.photoFiles.size()), askedByUser);
        return false;
    case ShowSupply::TooFew:
        break;
    }
    // The program ends once the user answers the box. A show requested while the box is
    // open (by a monitor tick) must not open a second box.
    if (supply.firstTooFewReport())
        endForTooFewPhotos(
            program, supply.shortageMessage(supply.shortage(core.catalogue.photoFiles.size())));
    return false;
}

void tellShowFailure(PhotoSupply& supply, const CAllocTex& core, ProgramState& program,
                     ShowStartResult started, std::optional<BuildResult> failure) {
    switch (started) {
    case ShowStartResult::NoContext:
        endWithMessage(program, "OpenGLの初期化(1)を失敗しました。");
        return;
    case ShowStartResult::NotPrepared:
        endWithMessage(program, "OpenGLの初期化(2)を失敗しました。");
        return;
    case ShowStartResult::TooFewPhotos:
        tellTooFewPhotos(supply, core, program);
        return;
    case ShowStartResult::Started:
        break;
    }
    if (failure == BuildResult::TooFewPhotos)
        tellTooFewPhotos(supply, core, program);
    else if (failure)
        messages::showMessage(textureFailure);
}
