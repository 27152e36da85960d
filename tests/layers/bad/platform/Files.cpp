#include "platform/Files.h"
#include "settings/S.h" // not allowed
