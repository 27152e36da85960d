// The one QApplication of a test program, made on first use (the tests run Qt's offscreen
// platform) and kept to the end, as widgets and timers need it.
#pragma once

#include <QApplication>

namespace testsupport {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "norvi_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

} // namespace testsupport
