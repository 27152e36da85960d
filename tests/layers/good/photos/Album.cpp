#include "photos/Album.h"
#include "platform/Files.h"
#include "settings/Store.h"
// A line that only mentions an include is none:
// #include "render/View.h"
