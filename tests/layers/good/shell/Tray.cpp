#include "platform/Files.h"
#include "settings/Store.h"
#include "shell/Tray.h"
