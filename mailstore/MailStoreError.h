#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the mail store: every operation may throw it, and the
// caller decides whether to report, skip or stop.
class MailStoreError : public std::runtime_error {
public:
    explicit MailStoreError(const QString& description)
        : std::runtime_error(description.toStdString()), m_description(description) {}

    const QString& description() const { return m_description; }

private:
    QString m_description;
};
