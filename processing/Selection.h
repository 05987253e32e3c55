#pragma once

#include "RunOptions.h"

#include <QDate>
#include <QList>
#include <QRegularExpression>
#include <functional>

class Attachment;
class SafeMailItem;

// Which messages and which of their attachments a run takes, the same for
// every walk: the runs, the dry run and the listing. The filters and the
// days that relative ages name are fixed when the selection is made; the
// date range is asked for again at every message, as the window's dates may
// change while a run goes on.
class Selection {
public:
    explicit Selection(std::function<RunOptions()> options, QDate today = QDate::currentDate());

    bool Admits(const SafeMailItem& message) const;
    bool Admits(const Attachment& attachment) const;

private:
    struct TypePattern {
        QRegularExpression pattern;
        // Else it looks at the file name.
        bool onMimeType = false;
    };
    using TypePatterns = QList<TypePattern>;
    static TypePatterns TypePatternsOf(const QStringList& entries);
    static bool AnyMatches(const TypePatterns& patterns, const QString& mimeType,
                           const QString& fileName);
    bool AdmitsType(const Attachment& attachment) const;

    std::function<RunOptions()> m_options;
    AttachmentFilters m_filters;
    QDate m_receivedBy;
    QDate m_receivedSince;
    TypePatterns m_types;
    TypePatterns m_keepTypes;
    QRegularExpression m_name;
    QRegularExpression m_sender;
};
