#include "render/PlacementKeys.h"

#include "settings/AppSettings.h"

#include <Qt>

namespace {
// The step is added in double precision and the sum stored back as a float.
void step(float& value, double delta) {
    value = static_cast<float>(value + delta);
}
} // namespace

void FormKeyDown(AppSettings& s, int32_t key) {
    if (s.KEYCHECK == 0)
        return;
    switch (key) {
    case VK_LEFT:
        step(s.KAKUDO, -0.1);
        break;
    case VK_RIGHT:
        step(s.KAKUDO, 0.1);
        break;
    case VK_UP:
        step(s.DZ, -0.02);
        break;
    case VK_DOWN:
        step(s.DZ, 0.02);
        break;
    case VK_F1:
        step(s.DY, -0.02);
        break;
    case VK_F2:
        step(s.DY, 0.02);
        break;
    default:
        break;
    }
}

int32_t virtualKeyOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_F1:
        return VK_F1;
    case Qt::Key_F2:
        return VK_F2;
    default:
        return 0;
    }
}
