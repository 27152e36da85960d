// Where the user's idle time comes from. An X server with the screen-saver extension
// reports it directly. Under XWayland only the compositor knows it, and each desktop
// reports it through its own service. The tracker picks the first source that answers and
// keeps it, so the monitor's rules are the same whichever source is in use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class IdleSource {
public:
    virtual ~IdleSource() = default;
    // How the program log names the source.
    virtual std::string name() const = 0;
    // Milliseconds since the user's last keyboard or mouse input; empty when the source
    // cannot tell at this moment.
    virtual std::optional<uint64_t> idleMilliseconds() = 0;
    // The display server's own screen-saver state where this source knows it; empty
    // leaves the question to the desktop's screen-saver service.
    virtual std::optional<bool> saverOn() { return std::nullopt; }
};

// The time of the last input on the clock that reads `now`, `idleMs` earlier (modulo
// 2^32, like the clock).
uint32_t lastInputFrom(uint32_t now, uint64_t idleMs);

class IdleTracker {
public:
    struct Hooks {
        // Whether the desktop's screen-saver service reports the screen saved or locked.
        std::function<bool()> desktopSaverActive;
        // A line for the program log.
        std::function<void(const std::string&)> log;
        // A line for the info panel; false while there is no panel to show it.
        std::function<bool(const std::string&)> panel;
    };

    // `candidates` in the order of preference.
    IdleTracker(std::vector<std::unique_ptr<IdleSource>> candidates, Hooks hooks);

    // The chosen source's last input time; the first call chooses.
    std::optional<uint32_t> lastInputTime(uint32_t now);
    // Whether a screen saver or a lock covers the screen.
    bool saverActive();
    // The source in use; null before the first choice and when none answered.
    const IdleSource* chosen() const { return chosen_; }

private:
    std::optional<uint64_t> choose();
    void tellPanel();

    std::vector<std::unique_ptr<IdleSource>> candidates_;
    Hooks hooks_;
    IdleSource* chosen_ = nullptr;
    bool chose_ = false;
    bool panelLinePending_ = false;
};

} // namespace platform
