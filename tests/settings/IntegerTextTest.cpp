// The settings dialog's text-to-integer conversion.
#include "settings/IntegerText.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Runs integerFromText over a table of texts in which nullopt marks a text that must be refused
// rather than read in part.
TEST(IntegerTextTest, TakesWholeSignedDecimalNumbersOnly) {
    struct Case {
        const char* text;
        std::optional<int32_t> expected;
    };
    // A sign and leading zeros are accepted, so 007 gives 7. The lowest value is spelled
    // -2147483647 - 1 because the literal 2147483648 does not fit a 32-bit int before the minus
    // applies.
    const Case cases[] = {
        {"600", 600},
        {"0", 0},
        {"-9999", -9999},
        {"+7", 7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt}, // does not fit 32 bits
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"１２", std::nullopt}, // full-width digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(integerFromText(c.text), c.expected) << "text: '" << c.text << "'";
}

} // namespace
