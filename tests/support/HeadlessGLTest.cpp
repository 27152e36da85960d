#include "HeadlessGL.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

TEST(HeadlessGLTest, ClearsAndReadsBack) {
    HeadlessGL gl(64, 32);
    ASSERT_TRUE(gl.ok());
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0.0f, 1.0f, 0.0f);
    glBegin(GL_QUADS); // left half green
    glVertex2f(-1, -1);
    glVertex2f(0, -1);
    glVertex2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glFinish();
    EXPECT_EQ(gl.pixel(10, 10), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(gl.pixel(50, 10), (std::vector<uint8_t>{255, 0, 0, 255}));
}
