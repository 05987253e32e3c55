#pragma once

#include <QElapsedTimer>
#include <chrono>

// A run's window is painted, and the user's clicks let in, at the pace of the
// display rather than at every step of the run: painting the whole window for
// each attachment cost the run twice its own work.
class PaintGate {
public:
    // 25 frames a second: a Cancel click waits at most this long for its turn.
    static constexpr std::chrono::milliseconds Frame{40};

    explicit PaintGate(std::chrono::milliseconds frame = Frame);

    // Paints what changed in the windows and lets waiting events run, unless
    // that was done less than a frame ago.
    void Pace();
    // Whether Pace would paint now.
    bool FrameDue() const;

private:
    std::chrono::milliseconds m_frame;
    QElapsedTimer m_sinceLastFrame;
};
