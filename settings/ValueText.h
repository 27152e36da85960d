// Values of the settings file as text: numbers read and written as the Windows profile
// functions and the C library of the Windows program did, always with the C locale's
// decimal point, and the length a reader keeps of a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace valuetext {

// What a reader keeps of a value: 127 bytes (a buffer of 128 with its terminating zero).
constexpr std::size_t keptBytes = 127;

// At most keptBytes of `value`, never half a double-byte character.
std::string kept(std::string_view value);

// The leading optional sign and decimal digits, saturated to the int32 range; 0 when the
// value does not start with a number.
int32_t leadingInteger(std::string_view value);
// strtod in the C locale, narrowed to float; finite values beyond float's range become
// infinite rather than undefined.
float leadingReal(const std::string& value);

std::string intText(int32_t value); // "%d"
std::string realText(float value);  // "%f": -0.02 gives -0.020000

} // namespace valuetext
