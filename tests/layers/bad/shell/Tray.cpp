#include "photos/X.h" // not allowed
#include "render/Y.h" // not allowed
#include "settings/S.h"
