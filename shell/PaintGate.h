#pragma once

#include <QElapsedTimer>
#include <chrono>

class QWidget;

// A run's window is painted, and the user's clicks let in, at the pace of the
// display rather than at every step of the run: painting the whole window for
// each attachment cost the run twice its own work.
class PaintGate {
public:
    // 25 frames a second: a Cancel click waits at most this long for its turn.
    static constexpr std::chrono::milliseconds Frame{40};

    explicit PaintGate(QWidget& window, std::chrono::milliseconds frame = Frame);

    // Paints the window and lets waiting events run, unless that was done less
    // than a frame ago.
    void Pace();

private:
    QWidget& m_window;
    std::chrono::milliseconds m_frame;
    QElapsedTimer m_sinceLastFrame;
};
