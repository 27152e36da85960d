// The single-instance guard: a lock named after the program that only one running
// Norvi can hold.
#pragma once

#include <string>

inline const std::string instanceMutexName = "4D9FCF64-25B6-4bf8-AD86-79CA254ACF3A";

// 0: the lock cannot be made; 1: another instance holds it; 2: this instance holds it
// now and `handle` keeps it.
int acquireInstanceMutex(const std::string& name, int& handle);
// Releases the lock this instance holds (handle -1: none) and marks it released.
void releaseInstanceMutex(const std::string& name, int& handle);

extern int heldInstanceMutex; // -1 while this instance holds none
