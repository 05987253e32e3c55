#pragma once

#include <QString>

// Attachments a run could not write: they stay in their messages, and the
// user hears once, at the end of the run, how many and the first reason.
class SaveFailures {
public:
    void Add(const QString& reason) {
        if (m_count++ == 0)
            m_firstReason = reason;
    }
    // Shows the one message when anything failed.
    void Report() const;

private:
    int m_count = 0;
    QString m_firstReason;
};
