// The single-instance guard: a lock named after the program that only one running
// Norvi can hold.
#pragma once

#include "platform/Platform.h"

#include <string>

inline const std::string instanceMutexName = "4D9FCF64-25B6-4bf8-AD86-79CA254ACF3A";

// Owns the lock while it holds it, and releases it at the latest when destroyed.
class InstanceMutex {
public:
    explicit InstanceMutex(std::string name = instanceMutexName);
    ~InstanceMutex(); // unlock()
    InstanceMutex(const InstanceMutex&) = delete;
    InstanceMutex& operator=(const InstanceMutex&) = delete;

    // Acquired: this object holds the lock now (also when it already held it).
    // AlreadyHeld: another instance holds it. Failed: the lock cannot be created; see
    // errorText().
    platform::InstanceLockResult tryLock();
    // Releases the lock if it is still held; harmless when nothing is held. If the check
    // cannot find the lock held (its file was replaced, or the folder is gone), the lock
    // stays with this object and the system frees it when the process ends.
    void unlock();
    bool isLocked() const { return handle_ >= 0; }
    // The technical reason the last tryLock failed; empty otherwise. Not meant for the
    // user: the application writes its own messages.
    std::string errorText() const { return error_; }

private:
    std::string name_;
    platform::Platform* platform_ = nullptr; // the platform that issued handle_
    int handle_ = -1;
    std::string error_;
};
