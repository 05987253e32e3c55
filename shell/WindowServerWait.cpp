#include "WindowServerWait.h"

#include <QEventLoop>
#include <QThread>
#include <memory>

WindowServerWait::WindowServerWait(std::function<bool()> acceptsInput)
    : m_acceptsInput(std::move(acceptsInput)) {}

void WindowServerWait::Wait(const std::function<void()>& request) {
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(QThread::create(request));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(m_acceptsInput() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // The loop also ends when the program quits; the request still owns the
    // connection until its thread is done.
    worker->wait();
}
