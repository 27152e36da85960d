// The program entry: process-wide objects, the forms in their fixed order, the event
// loop, and the exit steps after it.
#pragma once

int runNorvi(int argc, char** argv);
