// One original imported into its derived photo in the cache, and the log of what could not be.
#pragma once

#include "photos/DerivedPhotos.h"
#include "photos/PhotoImport.h"

#include <mutex>
#include <string>

enum class ImportJobResult {
    Imported,
    Failed,    // see status
    Changing,  // the original changed while it was read: try again once it settles
    NameTaken, // a ".dat" of the derived name that Norvi did not make is in the way
    Cancelled  // the cancel flag was raised: nothing written, nothing to report
};

struct ImportJobOutcome {
    ImportJobResult result = ImportJobResult::Failed;
    ImportStatus status = ImportStatus::CannotOpen;
};

// Reads the picture `original` in `folder` and writes its photo into target.cacheFolder.
// Raising `*cancel` from another thread ends the import soon, with nothing written.
ImportJobOutcome importIntoFolder(const std::string& folder, const std::string& original,
                                  const ImportTarget& target, const ImportLimits& limits = {},
                                  const std::atomic<bool>* cancel = nullptr);

// Why an import failed, as the log says it.
const char* importFailureText(const ImportJobOutcome& outcome);

// A plain UTF-8 text file the user can read: one line per photo that could not be
// imported, with the time. Beyond a megabyte it moves to ".old" and starts afresh.
class ImportLog {
public:
    explicit ImportLog(std::string path) : path_(std::move(path)) {}
    void add(const std::string& photoPath, const std::string& reason);
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::mutex mutex_;
};
