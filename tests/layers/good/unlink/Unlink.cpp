#include "platform/Files.h"
#include "shell/Tray.h"
#include "unlink/Unlink.h"
