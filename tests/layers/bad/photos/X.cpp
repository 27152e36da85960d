#include "photos/X.h"
#include "render/Y.h" // not allowed
#include "settings/Store.h"
