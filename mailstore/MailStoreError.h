#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the mail store: every operation may throw it, and the
// caller decides whether to report, skip or stop. The kind tells a run how to
// report a message that was left as it was.
class MailStoreError : public std::runtime_error {
public:
    enum class Kind {
        Failed,
        // Readers disagree on the message's structure: it is never rewritten.
        StructureAmbiguous,
        // The rewritten message did not read back as the old one without the
        // removed parts; the old one stays.
        NotChangedSafely,
        // Another program renamed or deleted the message while it was worked on.
        ChangedMeanwhile,
        // The store's server could not be reached or went away: the step
        // under work changed nothing.
        Unreachable,
    };

    explicit MailStoreError(const QString& description, Kind kind = Kind::Failed)
        : std::runtime_error(description.toStdString()), m_description(description), m_kind(kind) {}

    const QString& description() const { return m_description; }
    Kind kind() const { return m_kind; }

private:
    QString m_description;
    Kind m_kind;
};
