// A picture's bytes as a device for Qt's image readers whose reads fail once the decode is
// to stop. Qt's readers take what a failed read leaves as the end of the file (the JPEG
// reader puts an end marker there), so a decode that is stopped ends at its next read
// instead of running on; the caller then treats the result as failed.
#pragma once

#include "photos/DecodeStop.h"

#include <QByteArray>
#include <QIODevice>

class StoppableReads : public QIODevice {
public:
    // Both must outlive the device.
    StoppableReads(const QByteArray& bytes, DecodeStop& stop);

    // Each read yields at most `bytes`, so that the stop is asked at least that often. Only
    // for readers that take a short read as it is (Qt's JPEG reader does; its PNG reader
    // does not): a progressive JPEG's scan can code a pass over millions of blocks in a few
    // bytes.
    void limitReadsTo(qint64 bytes) { piece_ = bytes; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes_.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& bytes_;
    DecodeStop& stop_;
    qint64 piece_ = -1;
};
