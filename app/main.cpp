/*
 * Passes the command line to runNorvi and returns its result as the exit code.
 */
#include "app/NorviMain.h"

int main(int argc, char** argv) {
    return runNorvi(argc, argv);
}
