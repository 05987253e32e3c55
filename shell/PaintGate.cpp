#include "PaintGate.h"

#include <QApplication>
#include <QWidget>

PaintGate::PaintGate(QWidget& window, std::chrono::milliseconds frame)
    : m_window(window), m_frame(frame) {}

void PaintGate::Pace() {
    if (m_sinceLastFrame.isValid() && m_sinceLastFrame.elapsed() < m_frame.count())
        return;
    m_window.repaint();
    QApplication::processEvents();
    m_sinceLastFrame.start();
}
