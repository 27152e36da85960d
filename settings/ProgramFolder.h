// The folder of the running program file, against which every file of the program is found.
#pragma once

#include <string>

// Without a trailing "/" (empty for a program in the root folder, so that
// programFolder() + "/" + name is always the right path).
std::string programFolder();
