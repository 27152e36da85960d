// Stores the window placements, the scene placement and the tray choices into
// Settei.ini at exit.
#pragma once

class ProgramState;
struct AppSettings;

void writeBackSettings(const ProgramState& program, const AppSettings& settings);
