// Access to section "DATA" of the settings file. As with the Windows profile functions, a
// single read reads the file again and a single write rewrites it at once. readAll reads
// the file once for many keys, and write stores many keys with one rewrite.
// The file is CP932; the program's text is UTF-8.
#pragma once

#include "settings/SettingsChanges.h"
#include "settings/SettingsValues.h"

#include <cstdint>
#include <optional>
#include <string>

class CIniFile {
public:
    // Full path of the settings file; empty until open, kept even when it is not readable.
    std::string path;

    // The last value read (at most 127 bytes, CP932, "#" for an absent key), or the last
    // number formatted for writing; valid until the next read or write.
    const char* lastValue() const { return valueBuffer_; }

    // Points `path` at `name` in the program folder; true when that is a regular file of
    // at most 1 MB that can be read. Never waits: a pipe in its place is refused at once.
    bool open(const std::string& name);

    // The file's values as they are now, with one read of it; empty when it cannot be read
    // (missing, not a regular file, larger than 1 MB, no permission).
    std::optional<SettingsValues> readAll() const;

    // Single keys, each with a look at the file as it is now (see SettingsValues).
    int32_t readInt(const std::string& key);
    float readReal(const std::string& key);
    std::optional<std::string> readString(const std::string& key);

    // Stores every value of `changes` with one read and one atomic rewrite of the file,
    // made in the folder of the file a link at `path` leads to (the link stays). False,
    // and the file as it was, when any value cannot stand in the file, when the file is
    // there but cannot be read whole, or when a link at `path` leads nowhere.
    bool write(const SettingsChanges& changes);
    // The single writers report whether the file now holds the value.
    bool writeInt(const std::string& key, int32_t value);
    bool writeReal(const std::string& key, float value); // "%f": -0.02 gives -0.020000
    // False as well when CP932 cannot express the text.
    bool writeString(const std::string& key, const std::string& value);

private:
    SettingsValues currentValues() const;
    void remember(const std::string& value);

    // Room for 127 bytes and a terminating zero.
    char valueBuffer_[128] = {};
};

// The settings file of the process; there is only one.
extern CIniFile settingsFile;
