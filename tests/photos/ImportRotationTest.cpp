// The import order of a library: on from the picture imported last, round to the first.
#include "photos/ImportRotation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ImportRotationTest, StartsAfterTheCursorAndWrapsRound) {
    const std::vector<std::string> library = {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"};
    struct Case {
        const char* what;
        std::string cursor;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"no cursor yet", "", library},
        {"in the middle", "/p/b.jpg", {"/p/c.jpg", "/p/d.jpg", "/p/a.jpg", "/p/b.jpg"}},
        {"vanished between two", "/p/bb.jpg", {"/p/c.jpg", "/p/d.jpg", "/p/a.jpg", "/p/b.jpg"}},
        {"the first", "/p/a.jpg", {"/p/b.jpg", "/p/c.jpg", "/p/d.jpg", "/p/a.jpg"}},
        {"the last: round to the first", "/p/d.jpg", library},
        {"after the last", "/p/z.jpg", library},
        {"before the first", "/o/z.jpg", library},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rotateFromCursor(library, c.cursor), c.expected) << c.what;
        // Offered one by one, only the first of the rotated order are kept.
        for (const std::size_t most : {std::size_t{2}, std::size_t{4}, std::size_t{9}}) {
            RotationPicker picker(c.cursor, most);
            for (const std::string& path : library)
                picker.offer(path);
            const std::vector<std::string> first(
                c.expected.begin(), c.expected.begin() + std::min(most, c.expected.size()));
            EXPECT_EQ(picker.take(), first) << c.what << ", at most " << most;
        }
    }
    EXPECT_TRUE(rotateFromCursor({}, "/p/b.jpg").empty());
}

// Paths are placed bytewise, as the library scan sorts them: "-" before "/", and bytes of
// UTF-8 names (0x80 and above) after every ASCII byte.
TEST(ImportRotationTest, PathsAndCursorAreOrderedBytewise) {
    const std::vector<std::string> unsorted = {"/p/2023/x.jpg", "/p/\xc3\xa9t\xc3\xa9.jpg",
                                               "/p/2023-01.jpg", "/p/z.jpg"};
    EXPECT_EQ(rotateFromCursor(unsorted, ""),
              (std::vector<std::string>{"/p/2023-01.jpg", "/p/2023/x.jpg", "/p/z.jpg",
                                        "/p/\xc3\xa9t\xc3\xa9.jpg"}));
    EXPECT_EQ(rotateFromCursor(unsorted, "/p/2023-01.jpg"),
              (std::vector<std::string>{"/p/2023/x.jpg", "/p/z.jpg", "/p/\xc3\xa9t\xc3\xa9.jpg",
                                        "/p/2023-01.jpg"}));
    // A vanished cursor with a high byte still falls after "z".
    EXPECT_EQ(rotateFromCursor(unsorted, "/p/\xc3\xa0.jpg"),
              (std::vector<std::string>{"/p/\xc3\xa9t\xc3\xa9.jpg", "/p/2023-01.jpg",
                                        "/p/2023/x.jpg", "/p/z.jpg"}));
}

} // namespace
