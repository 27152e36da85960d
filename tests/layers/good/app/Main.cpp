// The top folder may include every folder below it.
#include "app/Main.h"
#include "photos/Album.h"
#include "platform/Files.h"
#include "render/View.h"
#include "settings/Store.h"
#include "shell/Tray.h"
#include "ui_Main.h"

#include <QtCore/QString>
#include <sys/stat.h>
