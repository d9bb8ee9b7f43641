// Watches the main window's paints: asks for one every few milliseconds and notes when each
// arrives, so that the longest time the window went without painting can be read afterwards.
#pragma once

#include <memory>

namespace bench {

class PaintPauses {
public:
    // Starts watching the application's visible main window; call on the user-interface thread
    // once the window is up.
    PaintPauses();
    ~PaintPauses();
    PaintPauses(const PaintPauses&) = delete;
    PaintPauses& operator=(const PaintPauses&) = delete;

    // Forgets the paints so far: the longest pause is measured from now.
    void Restart();
    // The longest time in milliseconds between two paints (or from Restart to the first) up to now.
    double longestPauseMs() const;
    long paints() const;

private:
    struct Watcher;
    std::unique_ptr<Watcher> watcher_;
};

} // namespace bench
