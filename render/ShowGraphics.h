// Sets up a show's graphics: the context on the display window, the first batch of
// textures and the projection.
#pragma once

class QWindow;

// False after a message box has told the user what failed.
bool initShowGraphics(QWindow* displayWindow);
