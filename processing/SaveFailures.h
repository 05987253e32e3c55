#pragma once

#include "mailstore/MailStoreError.h"

#include <QString>
#include <array>

class UserNotice;

// What a run could not do: attachments it could not write (they stay in their
// messages) and messages it left as they were. The user hears once, at the
// end of the run, how many of each kind and the first reason of each.
class SaveFailures {
public:
    enum class Kind {
        NotSaved,
        StructureAmbiguous,
        NotChangedSafely,
        ChangedMeanwhile,
        Unreachable,
        Unreadable,
        Count
    };

    void Add(const QString& reason) { Add(Kind::NotSaved, reason); }
    void Add(Kind kind, const QString& reason);
    // A message the store refused to change, by the kind of refusal.
    void AddStoreError(const MailStoreError& error);
    // A message that could not be read at all: a server gone away is told
    // as such, anything else as unreadable.
    void AddUnreadable(const MailStoreError& error);
    bool IsEmpty() const;
    // The end-of-run report; empty when nothing failed.
    QString Text() const;
    // Tells Text() when anything failed.
    void Report(UserNotice& notice) const;

private:
    struct Tally {
        int count = 0;
        QString firstReason;
    };
    std::array<Tally, static_cast<size_t>(Kind::Count)> m_tallies;
};
