#include "photos/Album.h"
#include "platform/Files.h"
#include "render/View.h"
#include "settings/Store.h"
