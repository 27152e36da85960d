// Why a show cannot get its L photos, in the words the user reads. Each cause names the
// photo folder, and the import log that lists why pictures were unreadable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class PhotoShortage {
    None,
    FolderMissing, // the photo folder (every folder of a library) is not there
    NoPictures,    // no picture or photo in it
    NoneReadable,  // pictures, but none could be imported
    TooFew,        // fewer than L photos, and no more are coming
    Preparing,     // fewer than L photos so far, more are being imported
};

struct ShortageReport {
    PhotoShortage cause = PhotoShortage::None;
    std::vector<std::string> folders; // the photo folder, or a library's folders
    bool library = false;             // a library waits for its photos instead of ending
    std::size_t ready = 0;            // photos a show could use
    std::size_t unreadable = 0;       // pictures that could not be imported
    std::size_t setAside = 0;         // photos that could not be read during a show
};

// The cause of having `ready` photos when a show needs `L`.
PhotoShortage shortageOf(std::size_t ready, std::size_t pictures, std::size_t unreadable,
                         int32_t L);

// The start-up failure message, with its cause on a separate line when there is one.
std::string failedStartText(const std::string& cause);

// The message for the report; empty for PhotoShortage::None.
std::string shortageText(const ShortageReport& report, int32_t L, const std::string& importLogPath);
