#include "app/Main.h"   // not allowed
#include "settings/S.h" // not allowed
#include "shell/Tray.h"
#include "unlink/Unlink.h"
