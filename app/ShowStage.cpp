/*
 * Brings up the window, the panel if the settings ask for it, and then the context; end() takes
 * them down together with the textures, and the destructor goes through it too.
 */
#include "app/ShowStage.h"

#include "photos/TextureBuilder.h"
#include "platform/ProgressLog.h"
#include "render/RendererMemory.h"
#include "render/TForm3.h"
#include "settings/AppSettings.h"

#include <QPlainTextEdit>
#include <QWindow>

ShowStage::ShowStage(QWindow& window, TexturePool& pool, const AppSettings& settings)
    : window_(window), pool_(pool), settings_(settings) {}

ShowStage::~ShowStage() {
    // The window and the display still exist while the forms are being destroyed.
    end(ShowEnd::Quit);
}

bool ShowStage::open() {
    window_.setFlag(Qt::WindowStaysOnTopHint, true);
    window_.show();
    window_.raise();
    if (settings_.F3DIALOG == 1 && Form3)
        Form3->showOnTop(&window_);
    addProgressLine("OpenGLの初期化中");
    return gl_.create(&window_, {0.0f, 0.0f, 0.0f, 1.0f});
}

bool ShowStage::holdsAnything() const {
    // The visible window counts as well: when open() shows it but gets no context, end() must
    // still hide it.
    return gl_.ready || pool_.texturesAllocated || window_.isVisible();
}

void ShowStage::end(ShowEnd how) {
    if (how == ShowEnd::DisplayLost) {
        abandonTextures(pool_);
        gl_.abandon();
        return;
    }
    if (!holdsAnything())
        return;
    addProgressLine("描画終了処理中");
    // Deleting the textures needs a live context, and the empty frame needs the window still
    // shown, so hide() and gl_.release() come later.
    gl_.showEmptyFrame();
    releaseTextures(pool_);
    window_.hide();
    if (settings_.F3DIALOG == 1 && Form3) {
        Form3->Memo1->hide();
        Form3->hide();
    }
    gl_.release();
    // Once the context and the textures are gone.
    giveBackShowMemory(gl_);
    addProgressLine("描画停止");
}
