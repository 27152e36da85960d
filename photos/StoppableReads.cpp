#include "photos/StoppableReads.h"

#include <algorithm>
#include <cstring>

StoppableReads::StoppableReads(const QByteArray& bytes, DecodeStop& stop)
    : bytes_(bytes), stop_(stop) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 StoppableReads::readData(char* data, qint64 maxSize) {
    if (stop_.reached())
        return -1;
    const qint64 at = pos();
    const qint64 wanted = piece_ > 0 ? std::min(maxSize, piece_) : maxSize;
    const qint64 count = std::max<qint64>(0, std::min(wanted, bytes_.size() - at));
    if (count > 0)
        std::memcpy(data, bytes_.constData() + at, static_cast<std::size_t>(count));
    return count;
}
