#pragma once

#include <QString>

class UserNotice;

// Attachments a run could not write: they stay in their messages, and the
// user hears once, at the end of the run, how many and the first reason.
class SaveFailures {
public:
    void Add(const QString& reason) {
        if (m_count++ == 0)
            m_firstReason = reason;
    }
    // Tells the one message when anything failed.
    void Report(UserNotice& notice) const;

private:
    int m_count = 0;
    QString m_firstReason;
};
