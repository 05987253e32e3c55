#pragma once

#include "mailstore/imap/ServerWait.h"

#include <QObject>
#include <QThread>
#include <functional>

// Waits for a mail server on a worker thread while the window's event loop
// goes on: the windows keep painting through a slow login, fetch or APPEND.
// The user's clicks are let in only while acceptsInput says so (during a
// run, where Cancel must be seen); otherwise they wait, as they would have
// behind a blocked window, so that no second command starts inside the
// first.
class WindowServerWait : public ServerWait {
public:
    explicit WindowServerWait(std::function<bool()> acceptsInput);
    ~WindowServerWait() override;
    WindowServerWait(const WindowServerWait&) = delete;
    WindowServerWait& operator=(const WindowServerWait&) = delete;

    void Wait(const std::function<void()>& request) override;

private:
    std::function<bool()> m_acceptsInput;
    // One thread for the program's life: a thread made for each request
    // cost a save-all over IMAP a fifth of its time.
    QThread m_worker;
    QObject m_onWorker;
};
