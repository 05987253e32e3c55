/*
 * Each Selection reads the run options once and turns them into fixed tests. The type and
 * keep-type lists become regular expressions, the relative ages become fixed days, and the name
 * and sender become globs where that applies. Admits(message) asks the options again only for the
 * window's date range, then checks the fixed days and the sender. Admits(attachment) checks the
 * name glob, then the two type lists, then the size. Everything is built up front, so the per-item
 * calls do no parsing.
 */
#include "Selection.h"

#include "DateRange.h"
#include "mailstore/SafeMailItem.h"

namespace {

// The converted wildcard pattern is anchored, so the whole text must match. "*.pdf" takes
// "Notes.PDF" but not "a.pdf.txt".
QRegularExpression Glob(const QString& pattern) {
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

// A type entry with a slash is a glob on the declared MIME type; any other
// is a file name extension, with or without its dot.
Selection::TypePatterns Selection::TypePatternsOf(const QStringList& entries) {
    TypePatterns patterns;
    for (const QString& entry : entries) {
        if (entry.contains(QLatin1Char('/'))) {
            patterns.push_back({Glob(entry), true});
            continue;
        }
        // "pdf" and ".pdf" both become ".pdf". It is escaped and anchored at the end only, so it
        // matches "Report.PDF" but not "pdf-notes.txt".
        const QString extension = entry.startsWith(QLatin1Char('.')) ? entry : '.' + entry;
        patterns.push_back(
            {QRegularExpression(QRegularExpression::escape(extension) + QStringLiteral("$"),
                                QRegularExpression::CaseInsensitiveOption),
             false});
    }
    return patterns;
}

bool Selection::AnyMatches(const TypePatterns& patterns, const QString& mimeType,
                           const QString& fileName) {
    // An empty list gives false. That is why AdmitsType tests emptiness before treating a
    // non-match as a refusal.
    for (const TypePattern& type : patterns) {
        if (type.pattern.match(type.onMimeType ? mimeType : fileName).hasMatch())
            return true;
    }
    return false;
}

namespace {

bool HasGlobCharacters(const QString& text) {
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?')) ||
           text.contains(QLatin1Char('['));
}

} // namespace

// m_options is declared before m_filters, and m_filters before m_types and m_keepTypes. The
// members initialise in that order, so each one can read the one before it. Reordering the members
// in the header would break this.
Selection::Selection(std::function<RunOptions()> options, QDate today)
    : m_options(std::move(options)), m_filters(m_options().filters),
      m_types(TypePatternsOf(m_filters.types)), m_keepTypes(TypePatternsOf(m_filters.keepTypes)) {
    if (m_filters.olderThan)
        m_receivedBy = m_filters.olderThan->Before(today);
    if (m_filters.newerThan)
        m_receivedSince = m_filters.newerThan->Before(today);
    if (!m_filters.name.isEmpty())
        m_name = Glob(m_filters.name);
    // A sender without '*', '?' or '[' stays a substring test, and m_sender keeps an empty
    // pattern. Admits(message) uses that empty pattern to choose the test.
    if (HasGlobCharacters(m_filters.sender))
        m_sender = Glob(m_filters.sender);
}

bool Selection::Admits(const SafeMailItem& message) const {
    const bool datesMatter = m_receivedBy.isValid() || m_receivedSince.isValid();
    const RunOptions now = m_options();
    // ReceivedTime is read only when some date test is on.
    if (datesMatter || now.dateRangeOn) {
        const QDateTime received = message.ReceivedTime();
        if (now.dateRangeOn && !InsideDateRange(received, now.start, now.thru))
            return false;
        const QDate day = received.toLocalTime().date();
        // Both day bounds are inclusive: with m_receivedBy set to the 10th, mail received on the
        // 10th passes. A message whose day is invalid fails as soon as either bound is set.
        if (m_receivedBy.isValid() && !(day.isValid() && day <= m_receivedBy))
            return false;
        if (m_receivedSince.isValid() && !(day.isValid() && day >= m_receivedSince))
            return false;
    }
    if (m_filters.sender.isEmpty())
        return true;
    const QString address = message.SenderAddress();
    return !m_sender.pattern().isEmpty() ? m_sender.match(address).hasMatch()
                                         : address.contains(m_filters.sender, Qt::CaseInsensitive);
}

bool Selection::Admits(const Attachment& attachment) const {
    if (!m_name.pattern().isEmpty() && !m_name.match(attachment.FileName()).hasMatch())
        return false;
    if (!AdmitsType(attachment))
        return false;
    // A size of zero or less is off. Otherwise the bound is inclusive: with largerThan 1000, a
    // 1000-byte attachment is taken.
    return m_filters.largerThan <= 0 || attachment.Size() >= m_filters.largerThan;
}

bool Selection::AdmitsType(const Attachment& attachment) const {
    if (m_types.isEmpty() && m_keepTypes.isEmpty())
        return true;
    const QString mimeType = attachment.MimeType();
    const QString fileName = attachment.FileName();
    if (!m_types.isEmpty() && !AnyMatches(m_types, mimeType, fileName))
        return false;
    return !AnyMatches(m_keepTypes, mimeType, fileName);
}
