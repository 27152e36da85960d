#include "app/InstanceMutex.h"
#include "platform/FakePlatform.h"

#include <gtest/gtest.h>

TEST(InstanceMutexTest, SecondAcquireIsRefusedAndReleaseFreesOnlyAHeldLock) {
    platform::ScopedFakePlatform scoped;
    int held = -1;
    ASSERT_EQ(acquireInstanceMutex(instanceMutexName, held), 2);
    int other = -1;
    EXPECT_EQ(acquireInstanceMutex(instanceMutexName, other), 1);
    EXPECT_EQ(other, -1) << "a refused attempt holds nothing";

    releaseInstanceMutex(instanceMutexName, held);
    EXPECT_EQ(held, -1);
    EXPECT_EQ(scoped.fake.heldLocks.count(instanceMutexName), 0u);
    size_t releases = scoped.fake.releasedLocks.size();
    releaseInstanceMutex(instanceMutexName, held); // nothing held: nothing released
    EXPECT_EQ(scoped.fake.releasedLocks.size(), releases);

    scoped.fake.lockWorks = false;
    EXPECT_EQ(acquireInstanceMutex(instanceMutexName, other), 0);
}
