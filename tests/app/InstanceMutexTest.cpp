#include "app/InstanceMutex.h"
#include "platform/FakePlatform.h"

#include <gtest/gtest.h>

using platform::InstanceLockResult;

TEST(InstanceMutexTest, TryLockReportsTheOutcomeAndOnlyFailureHasAnErrorText) {
    struct Case {
        const char* what;
        bool lockWorks;
        bool heldElsewhere;
        InstanceLockResult result;
    };
    const Case cases[] = {
        {"free", true, false, InstanceLockResult::Acquired},
        {"held by another instance", true, true, InstanceLockResult::AlreadyHeld},
        {"cannot be made", false, false, InstanceLockResult::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ScopedFakePlatform scoped;
        scoped.fake.lockWorks = c.lockWorks;
        scoped.fake.lockError = "open /run/x.lock: Permission denied";
        if (c.heldElsewhere)
            scoped.fake.heldLocks.insert(instanceMutexName);
        {
            InstanceMutex mutex;
            EXPECT_EQ(mutex.tryLock(), c.result);
            bool acquired = c.result == InstanceLockResult::Acquired;
            EXPECT_EQ(mutex.isLocked(), acquired);
            EXPECT_EQ(scoped.fake.heldLocks.count(instanceMutexName) == 1,
                      acquired || c.heldElsewhere);
            EXPECT_EQ(mutex.errorText(), c.result == InstanceLockResult::Failed
                                             ? scoped.fake.lockError
                                             : std::string());

            // Once the way is clear a retry succeeds and forgets the earlier failure.
            scoped.fake.lockWorks = true;
            if (!acquired)
                scoped.fake.heldLocks.clear();
            EXPECT_EQ(mutex.tryLock(), InstanceLockResult::Acquired);
            EXPECT_EQ(mutex.errorText(), "");
        }
        EXPECT_EQ(scoped.fake.heldLocks.count(instanceMutexName), 0u) << "destructor releases";
    }
}

TEST(InstanceMutexTest, UnlockReleasesAHeldLockOnceAndLetsTheNextInstanceIn) {
    platform::ScopedFakePlatform scoped;
    InstanceMutex first;
    ASSERT_EQ(first.tryLock(), InstanceLockResult::Acquired);
    EXPECT_EQ(first.tryLock(), InstanceLockResult::Acquired) << "taking it again is no clash";
    EXPECT_TRUE(scoped.fake.releasedLocks.empty());

    InstanceMutex second;
    EXPECT_EQ(second.tryLock(), InstanceLockResult::AlreadyHeld);
    EXPECT_FALSE(second.isLocked());
    second.unlock(); // never locked: releases nothing
    EXPECT_TRUE(scoped.fake.releasedLocks.empty());

    {
        // A release goes to the platform that issued the lock, whichever platform is
        // current now.
        platform::ScopedFakePlatform other;
        first.unlock();
        EXPECT_TRUE(other.fake.releasedLocks.empty());
    }
    EXPECT_FALSE(first.isLocked());
    EXPECT_EQ(scoped.fake.releasedLocks.size(), 1u);
    EXPECT_EQ(scoped.fake.heldLocks.count(instanceMutexName), 0u);
    first.unlock();
    EXPECT_EQ(scoped.fake.releasedLocks.size(), 1u) << "a second unlock releases nothing";

    EXPECT_EQ(second.tryLock(), InstanceLockResult::Acquired);
}

TEST(InstanceMutexTest, ALockNoLongerHeldIsNotReleased) {
    platform::ScopedFakePlatform scoped;
    InstanceMutex mutex("norvi-test");
    ASSERT_EQ(mutex.tryLock(), InstanceLockResult::Acquired);
    scoped.fake.heldLocks.clear(); // lost, as when the lock file is replaced
    mutex.unlock();
    // Only the check's own lock was released; ours stays with the object.
    EXPECT_EQ(scoped.fake.releasedLocks.size(), 1u);
    EXPECT_TRUE(mutex.isLocked());
    EXPECT_EQ(scoped.fake.heldLocks.count("norvi-test"), 0u);
}
