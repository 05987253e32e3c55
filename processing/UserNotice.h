#pragma once

#include <QString>

// What a run must tell the user on its way: the windows show it in a message
// box, the command line writes it to standard error, so that the run itself
// never needs a window.
class UserNotice {
public:
    virtual ~UserNotice() = default;
    virtual void Tell(const QString& text) = 0;
};
