// Stores the window placements, the scene placement and the tray choices into
// Settei.ini at exit.
#pragma once

struct AppSettings;

void writeBackSettings(const AppSettings& settings);
