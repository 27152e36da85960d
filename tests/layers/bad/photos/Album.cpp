// A clean file among offending ones.
#include "photos/X.h"
#include "platform/Files.h"
