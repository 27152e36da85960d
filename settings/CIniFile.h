// Access to single keys of section "DATA" of the settings file. Every read looks at the
// file afresh and every write rewrites it at once, as the Windows profile functions do.
// The file is CP932; the program's text is UTF-8.
#pragma once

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

    // Points `path` at `name` in the program folder; true when that file can be read.
    bool open(const std::string& name);

    // -9999 when the key is absent or empty; the leading signed decimal number otherwise,
    // 0 when the value does not start with one.
    int32_t readInt(const std::string& key);
    // -9999.0 when the key is absent or its value is "#"; strtod of the value otherwise.
    float readReal(const std::string& key);
    // Empty when the key is absent or its value is "#".
    std::optional<std::string> readString(const std::string& key);

    // The writers report whether the file now holds the value.
    bool writeInt(const std::string& key, int32_t value);
    bool writeReal(const std::string& key, float value); // "%f": -0.02 gives -0.020000
    // False as well when CP932 cannot express the text.
    bool writeString(const std::string& key, const std::string& value);

private:
    // Reads the value text, cut to fit, into valueBuffer_; "#" when the key is absent.
    void readIntoBuffer(const std::string& key);
    bool writeBytes(const std::string& key, const std::string& bytes);

    // Room for 127 bytes and a terminating zero; longer values are cut to fit.
    char valueBuffer_[128] = {};
};

// The one settings file of the process.
extern CIniFile settingsFile;
