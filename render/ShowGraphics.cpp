#include "render/ShowGraphics.h"

#include "photos/TextureBuilder.h"
#include "platform/MessageBox.h"
#include "render/CGL.h"
#include "render/InfoLog.h"

#include <QWindow>

bool initShowGraphics(QWindow* displayWindow) {
    addProgressLine("OpenGLの初期化中");
    if (!cgl.create(displayWindow, {0.0f, 0.0f, 0.0f, 1.0f})) {
        messages::showMessage("OpenGLの初期化(1)を失敗しました。");
        return false;
    }
    switch (buildBatch()) {
    case 1:
        messages::showMessage("OpenGLの初期化(2)を失敗しました。");
        return false;
    case 2:
        messages::showMessage("テクスチャの作成を失敗しました。");
        return false;
    default:
        break;
    }
    applyProjection(displayWindow->width(), displayWindow->height());
    return true;
}
