#include "render/Y.h"
#include "tests/Helper.h"  // not allowed
#include "unlink/Unlink.h" // not allowed
