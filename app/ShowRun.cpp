#include "app/ShowRun.h"

#include "app/CAllocTex.h"
#include "app/FailurePolicy.h"
#include "app/ProgramState.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/ProgressLog.h"
#include "render/CGL.h"
#include "render/InfoLog.h"
#include "render/Pacing.h"
#include "render/StripScene.h"

#include <QCoreApplication>
#include <QWindow>

#include <GL/gl.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// A library's photo that is simply gone (its picture was deleted or its folder unplugged,
// so its cache entry was dropped) is left out silently. In the program's own folder, a
// photo that cannot be read is reported, whatever the reason.
bool isToldFailure(const AppSettings& settings, const std::string& name) {
    return !settings.photoLibrary || platform::fileExists(name);
}

} // namespace

ShowRun::ShowRun(CAllocTex& core, ProgramState& program, CGL& gl, PacingState& framePacing,
                 FrameRate& rate, std::function<void()> pumpEvents)
    : core_(core), program_(program), gl_(gl), pacing_(framePacing), rate_(rate),
      pumpEvents_(std::move(pumpEvents)) {
    if (!pumpEvents_)
        pumpEvents_ = [] {
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
        };
}

bool ShowRun::running() const {
    return program_.showGoesOn();
}

ShowStartResult ShowRun::begin(const QWindow& window) {
    failure_.reset();
    switch (startBatch()) {
    case BuildResult::NotPrepared:
        program_.requestStop(ShowEnd::Failed);
        return ShowStartResult::NotPrepared;
    case BuildResult::TooFewPhotos:
        program_.requestStop(ShowEnd::Failed);
        return ShowStartResult::TooFewPhotos;
    case BuildResult::Built:
    case BuildResult::Stopped:
        break;
    }
    applyProjection(gl_, window.width(), window.height());
    return ShowStartResult::Started;
}

uint32_t ShowRun::pauseMs() const {
    return pacing_.sleepMs;
}

bool ShowRun::step() {
    if (!program_.showGoesOn())
        return false;
    if (core_.scene.batchDone && !changeBatch())
        return false;
    drawFrame();
    return true;
}

BuildResult ShowRun::startBatch() {
    const std::set<std::string> setAsideBefore = core_.catalogue.setAside;
    const BuildResult result = buildBatch(core_.pool, core_.catalogue, core_.settings, [this] {
        pumpEvents_();
        return program_.showGoesOn();
    });
    // Report once per build, however many photos failed: the progress lines name each of
    // them.
    const bool someUnreadable =
        std::any_of(core_.catalogue.setAside.begin(), core_.catalogue.setAside.end(),
                    [&](const std::string& name) {
                        return !setAsideBefore.count(name) && isToldFailure(core_.settings, name);
                    });
    if (someUnreadable)
        tellUnreadablePhotos();
    if (result != BuildResult::Built)
        return result;
    startScene(core_.scene, core_.pool.textureSlots, core_.settings,
               platform::current().milliseconds());
    return result;
}

bool ShowRun::changeBatch() {
    core_.scene.batchDone = false;
    advanceBatch(core_.catalogue, core_.settings.L);
    if (beforeNextBatch_)
        beforeNextBatch_();
    releaseTextures(core_.pool);
    addProgressLine("描画停止");
    program_.changingBatch();
    const BuildResult result = startBatch();
    if (result == BuildResult::Stopped)
        return false;
    if (result != BuildResult::Built) {
        // The old textures are gone: drawing on would use released texture names.
        failure_ = result;
        program_.requestStop(ShowEnd::Failed);
        return false;
    }
    addProgressLine("描画開始");
    return true;
}

void ShowRun::drawFrame() {
    StripScene& scene = core_.scene;
    const uint32_t t = platform::current().milliseconds();
    scene.P.frameTime = scene.Q.frameTime = t;
    countFrame(pacing_, rate_, t);

    // The strips neither test nor write depth, so the depth buffer is left as it is.
    glClear(GL_COLOR_BUFFER_BIT);
    const bool fpsLineDue = drawTrack(scene, scene.P, core_.pool, core_.settings);
    drawTrack(scene, scene.Q, core_.pool, core_.settings);
    glFlush();
    if (fpsLineDue && infoPanelReady) {
        char text[32];
        formatFpsLine(text, sizeof text, rate_.measured);
        infoLog.setLine(0, text);
    }
}
