#pragma once

#include "app/Main.h" // not allowed
#include "photos/X.h"
#include "shell/Tray.h" // not allowed
