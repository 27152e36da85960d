// A program folder with a blank and Japanese letters in its path, the fake platform
// pointing at it, and the boxes captured.
#pragma once

#include "platform/FakePlatform.h"
#include "tests/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

class ShellFixture : public ::testing::Test {
protected:
    ShellFixture() {
        std::filesystem::create_directories(programDir);
        fake().exePath = programDir + "/norvi";
    }

    platform::FakePlatform& fake() { return platform.fake; }
    std::string currentDirectory() const { return std::filesystem::current_path().string(); }

    testsupport::TempFolder root;
    const std::string programDir = root / "ノルビ program";
    testsupport::CurrentDirectoryGuard cwd; // put back before the folders go
    platform::ScopedFakePlatform platform;
    testsupport::ShownMessages shown;
};
