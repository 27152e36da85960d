#include "shell/TrayAnimation.h"

#include <QSystemTrayIcon>

#include <algorithm>

TrayAnimation::TrayAnimation(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, &TrayAnimation::nextFrame);
}

void TrayAnimation::setFrames(std::vector<QIcon> frames) {
    frames_ = std::move(frames);
    frame_ = 0;
    showCurrent();
}

void TrayAnimation::setRestingIcon(const QIcon& icon) {
    resting_ = icon;
    showCurrent();
}

void TrayAnimation::setInterval(int milliseconds) {
    // A zero or negative interval from a hand-edited file would spin the event loop.
    timer_.setInterval(std::max(milliseconds, 10));
}

void TrayAnimation::setAnimate(bool on) {
    if (on && !frames_.empty())
        timer_.start();
    else
        timer_.stop();
    showCurrent();
}

void TrayAnimation::setTarget(QSystemTrayIcon* icon) {
    target_ = icon;
    showCurrent();
}

QIcon TrayAnimation::currentIcon() const {
    if (timer_.isActive() && frame_ < frameCount())
        return frames_[static_cast<size_t>(frame_)];
    return resting_;
}

void TrayAnimation::nextFrame() {
    if (frames_.empty())
        return;
    frame_ = (frame_ + 1) % frameCount();
    showCurrent();
}

void TrayAnimation::showCurrent() {
    if (target_)
        target_->setIcon(currentIcon());
}
