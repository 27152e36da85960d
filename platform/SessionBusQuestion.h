// One question to a desktop service on the session bus, asked from the monitor's tick.
#pragma once

#include <QVariant>
#include <QVariantList>

namespace platform {

struct BusMethod {
    const char* service;
    const char* path;
    const char* interface;
    const char* method;
};

// The first value of the answer, or an invalid QVariant when no service answered within
// `timeoutMs`. A question never starts a service, and waiting for the answer never runs
// the event loop.
QVariant askSessionBus(const BusMethod& question, const QVariantList& arguments, int timeoutMs);

} // namespace platform
