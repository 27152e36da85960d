// The settings file the program ships, copied into a test's program folder and read the way
// the program reads it. The including target defines NORVI_DIST_DIR.
#pragma once

#include "settings/LoadSettings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport {

// The fake platform's program path must lie in `folder`.
inline ::testing::AssertionResult loadShippedSettings(const TempFolder& folder,
                                                      AppSettings& settings) {
    std::filesystem::copy_file(NORVI_DIST_DIR "/Settei.ini", folder / "Settei.ini");
    float fps = 0;
    DialogValues dialog;
    std::string badKey;
    if (!loadSettings(settings, fps, dialog, badKey))
        return ::testing::AssertionFailure() << "the shipped Settei.ini is refused at " << badKey;
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
