#include "WindowServerWait.h"

#include <QEventLoop>
#include <QSemaphore>

WindowServerWait::WindowServerWait(std::function<bool()> acceptsInput)
    : m_acceptsInput(std::move(acceptsInput)) {
    m_onWorker.moveToThread(&m_worker);
    m_worker.start();
}

WindowServerWait::~WindowServerWait() {
    m_worker.quit();
    m_worker.wait();
}

void WindowServerWait::Wait(const std::function<void()>& request) {
    QEventLoop loop;
    QSemaphore done;
    QMetaObject::invokeMethod(
        &m_onWorker,
        [&] {
            request();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            done.release();
        },
        Qt::QueuedConnection);
    loop.exec(m_acceptsInput() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // The loop also ends when the program quits; the request still owns the
    // connection until it is done.
    done.acquire();
}
