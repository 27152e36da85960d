#include "render/FrameRate.h"

FrameRate frameRate;
