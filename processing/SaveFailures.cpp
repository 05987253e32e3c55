/*
 * Gathers what a run failed to do into one tally per kind, holding a count and the first reason,
 * and turns them into the end-of-run text. AddStoreError sorts store errors into kinds.
 * AddUnreadable sends a server outage there and anything else to Unreadable. Text gives one
 * paragraph for each kind that has failures, in the enum's order, each with a singular or plural
 * summary followed by the first reason. Report tells that text only when some kind has a count.
 */
#include "SaveFailures.h"

#include "ProgramTexts.h"
#include "UserNotice.h"

#include <QStringList>
#include <algorithm>

namespace {

// Uses the singular wording when count is 1 and otherwise puts the number in front: 3 NotSaved
// gives "3 attachments could not be saved; they stay in their messages."
QString Summary(SaveFailures::Kind kind, int count) {
    const bool one = count == 1;
    const QString number = QString::number(count);
    switch (kind) {
    case SaveFailures::Kind::NotSaved:
        return one ? QStringLiteral("1 attachment could not be saved; it stays in its message.")
                   : number + QStringLiteral(" attachments could not be saved; they stay in their "
                                             "messages.");
    case SaveFailures::Kind::StructureAmbiguous:
        return one ? QStringLiteral("1 message was left as it was: its structure is ambiguous, "
                                    "mail programs read its parts differently.")
                   : number + QStringLiteral(" messages were left as they were: their structure "
                                             "is ambiguous, mail programs read their parts "
                                             "differently.");
    case SaveFailures::Kind::NotChangedSafely:
        return one ? QStringLiteral("1 message could not be changed safely and stayed as it was.")
                   : number + QStringLiteral(" messages could not be changed safely and stayed as "
                                             "they were.");
    case SaveFailures::Kind::ChangedMeanwhile:
        return (one ? QStringLiteral("1 message was") : number + QStringLiteral(" messages were")) +
               QStringLiteral(" changed by another program meanwhile.");
    case SaveFailures::Kind::Unreachable:
        return (one ? QStringLiteral("1 message was left as it was")
                    : number + QStringLiteral(" messages were left as they were")) +
               QStringLiteral(": the mail server could not be reached. Run again to finish the "
                              "folder.");
    case SaveFailures::Kind::Unreadable:
        return one ? QStringLiteral("1 message could not be read; it was left as it stands.")
                   : number + QStringLiteral(" messages could not be read; they were left as "
                                             "they stand.");
    // Count only sizes the array and is never recorded as a kind, so it has no wording.
    case SaveFailures::Kind::Count:
        break;
    }
    return {};
}

} // namespace

void SaveFailures::Add(Kind kind, const QString& reason) {
    Tally& tally = m_tallies[static_cast<size_t>(kind)];
    // The post-increment tests the old count, so only the first failure of each kind sets the
    // reason; later ones only raise the count.
    if (tally.count++ == 0)
        // Whole: a reason cut short would leave out what to do about it.
        tally.firstReason = reason;
}

void SaveFailures::AddStoreError(const MailStoreError& error) {
    switch (error.kind()) {
    case MailStoreError::Kind::StructureAmbiguous:
        Add(Kind::StructureAmbiguous, error.description());
        break;
    case MailStoreError::Kind::ChangedMeanwhile:
        Add(Kind::ChangedMeanwhile, error.description());
        break;
    case MailStoreError::Kind::Unreachable:
        Add(Kind::Unreachable, error.description());
        break;
    case MailStoreError::Kind::NotChangedSafely:
    // A plain failure is counted with the unsafe-change kind, so the two share one count and one
    // first reason.
    case MailStoreError::Kind::Failed:
        Add(Kind::NotChangedSafely, error.description());
        break;
    }
}

void SaveFailures::AddUnreadable(const MailStoreError& error) {
    // An outage while reading is counted with outages while writing, so the user reads a single
    // request to run again.
    if (error.kind() == MailStoreError::Kind::Unreachable)
        AddStoreError(error);
    else
        Add(Kind::Unreadable, error.description());
}

bool SaveFailures::IsEmpty() const {
    return std::all_of(m_tallies.begin(), m_tallies.end(),
                       [](const Tally& tally) { return tally.count == 0; });
}

QString SaveFailures::Text() const {
    QStringList parts;
    for (size_t kind = 0; kind < m_tallies.size(); ++kind) {
        const Tally& tally = m_tallies[kind];
        if (tally.count > 0)
            parts << Summary(static_cast<Kind>(kind), tally.count) + NewLine + NewLine +
                         QStringLiteral("The first reason: ") + tally.firstReason;
    }
    // A blank line separates the paragraphs, the same spacing that separates each summary from its
    // reason. With no failures the result is an empty string.
    return parts.join(NewLine + NewLine);
}

void SaveFailures::Report(UserNotice& notice) const {
    if (!IsEmpty())
        notice.Tell(Text());
}
