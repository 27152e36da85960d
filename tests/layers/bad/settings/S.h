#pragma once

#include "photos/X.h" // not allowed
#include "platform/Files.h"
#include "shell/Tray.h" // not allowed
