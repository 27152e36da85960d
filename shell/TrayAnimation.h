// The animated tray icon. Qt's tray icon shows one picture, so a timer steps through the
// frames of an image list while the animation is on; off, the icon shows the program's
// own picture.
#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>

#include <vector>

class QSystemTrayIcon;

class TrayAnimation : public QObject {
    Q_OBJECT
public:
    explicit TrayAnimation(QObject* parent = nullptr);

    void setFrames(std::vector<QIcon> frames);
    void setRestingIcon(const QIcon& icon);
    void setInterval(int milliseconds);
    void setAnimate(bool on);
    // The icon the pictures go to; it may be replaced (the tray retry makes a new one).
    void setTarget(QSystemTrayIcon* icon);

    bool animating() const { return timer_.isActive(); }
    int interval() const { return timer_.interval(); }
    int frameIndex() const { return frame_; }
    int frameCount() const { return static_cast<int>(frames_.size()); }
    // What the icon shows now.
    QIcon currentIcon() const;

private:
    void nextFrame();
    void showCurrent();

    QTimer timer_;
    std::vector<QIcon> frames_;
    QIcon resting_;
    QSystemTrayIcon* target_ = nullptr;
    int frame_ = 0;
};
