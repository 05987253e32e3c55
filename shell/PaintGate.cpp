#include "PaintGate.h"

#include <QApplication>

PaintGate::PaintGate(std::chrono::milliseconds frame) : m_frame(frame) {}

bool PaintGate::FrameDue() const {
    return !m_sinceLastFrame.isValid() || m_sinceLastFrame.elapsed() >= m_frame.count();
}

void PaintGate::Pace() {
    if (!FrameDue())
        return;
    // Only what changed since the last frame is painted: the labels whose
    // texts the run set, not the whole window.
    QApplication::processEvents();
    m_sinceLastFrame.start();
}
