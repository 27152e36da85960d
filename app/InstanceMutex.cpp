#include "app/InstanceMutex.h"

#include "platform/Platform.h"

int heldInstanceMutex = -1;

int acquireInstanceMutex(const std::string& name, int& handle) {
    return static_cast<int>(platform::current().acquireInstanceLock(name, handle));
}

void releaseInstanceMutex(const std::string& name, int& handle) {
    if (handle < 0)
        return;
    // Only a lock that is still held is released; the check takes no lock of its own.
    int check = -1;
    int result = acquireInstanceMutex(name, check);
    if (check >= 0)
        platform::current().releaseInstanceLock(check);
    if (result == static_cast<int>(platform::InstanceLockResult::AlreadyHeld)) {
        platform::current().releaseInstanceLock(handle);
        handle = -1;
    }
}
