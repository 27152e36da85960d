#include "app/InstanceMutex.h"

#include <utility>

namespace {

// Release the lock only while it is still held: trying to acquire it again must find it
// taken. The check itself keeps no lock.
void releaseIfStillHeld(platform::Platform& platform, const std::string& name, int& handle) {
    if (handle < 0)
        return;
    int check = -1;
    platform::InstanceLockResult result = platform.acquireInstanceLock(name, check, nullptr);
    if (check >= 0)
        platform.releaseInstanceLock(check);
    if (result == platform::InstanceLockResult::AlreadyHeld) {
        platform.releaseInstanceLock(handle);
        handle = -1;
    }
}

} // namespace

InstanceMutex::InstanceMutex(std::string name) : name_(std::move(name)) {}

InstanceMutex::~InstanceMutex() {
    unlock();
}

platform::InstanceLockResult InstanceMutex::tryLock() {
    error_.clear();
    // Trying again would find our own lock and report another instance.
    if (isLocked())
        return platform::InstanceLockResult::Acquired;
    platform::Platform& platform = platform::current();
    platform::InstanceLockResult result = platform.acquireInstanceLock(name_, handle_, &error_);
    if (result == platform::InstanceLockResult::Acquired)
        platform_ = &platform;
    return result;
}

void InstanceMutex::unlock() {
    if (isLocked())
        releaseIfStillHeld(*platform_, name_, handle_);
}
