/*
 * Parses the size, age and list options of the attachment filters from text and turns a set filter
 * back into a sentence.
 */
#include "AttachmentFilters.h"

#include <QLocale>
#include <QRegularExpression>
#include <limits>

namespace {

constexpr qint64 KB = 1024;

QString SizeText(qint64 bytes) {
    const QLocale locale;
    for (const auto& [unit, name] :
         {std::pair{KB * KB * KB, "GB"}, std::pair{KB * KB, "MB"}, std::pair{KB, "KB"}}) {
        // Takes the largest unit that divides the size exactly: 2097152 gives "2 MB", while 1536
        // falls through to "1,536 bytes" in an English locale.
        if (bytes % unit == 0)
            return QStringLiteral("%1 %2").arg(locale.toString(bytes / unit), name);
    }
    return QStringLiteral("%1 bytes").arg(locale.toString(bytes));
}

} // namespace

QDate Age::Before(QDate today) const {
    switch (unit) {
    case 'm':
        return today.addMonths(-count);
    case 'y':
        return today.addYears(-count);
    default:
        // Any unit other than m or y counts days.
        return today.addDays(-count);
    }
}

QString Age::Text() const {
    const char* name = unit == 'm' ? "month" : unit == 'y' ? "year" : "day";
    // Plural unless the count is 1: "1 day", "3 months".
    return QStringLiteral("%1 %2%3").arg(count).arg(name).arg(count == 1 ? "" : "s");
}

bool AttachmentFilters::IsEmpty() const {
    // True only when no criterion is set; a size of zero or less counts as unset.
    return largerThan <= 0 && types.isEmpty() && keepTypes.isEmpty() && name.isEmpty() &&
           sender.isEmpty() && !olderThan && !newerThan;
}

QString AttachmentFilters::Description() const {
    // Criteria join in a fixed order, for example "Only attachments of 5 MB or more, types pdf".
    QStringList parts;
    if (largerThan > 0)
        parts << QStringLiteral("of %1 or more").arg(SizeText(largerThan));
    if (!types.isEmpty())
        parts << QStringLiteral("types %1").arg(types.join(QStringLiteral(", ")));
    if (!keepTypes.isEmpty())
        parts << QStringLiteral("not types %1").arg(keepTypes.join(QStringLiteral(", ")));
    if (!name.isEmpty())
        parts << QStringLiteral("named %1").arg(name);
    if (!sender.isEmpty())
        parts << QStringLiteral("from %1").arg(sender);
    if (olderThan)
        parts << QStringLiteral("older than %1").arg(olderThan->Text());
    if (newerThan)
        parts << QStringLiteral("newer than %1").arg(newerThan->Text());
    return parts.isEmpty() ? QString()
                           : QStringLiteral("Only attachments ") + parts.join(QStringLiteral(", "));
}

std::optional<qint64> SizeFromText(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,12})\\s*([kKmMgG]?)\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Twelve digits always fit a qint64, but times a unit they can overflow, which the check below
    // rejects: 999999999999 g is over the limit.
    const qint64 number = match.captured(1).toLongLong();
    const QString unit = match.captured(2).toLower();
    // The unit letter is case-insensitive and absent means bytes: "5 M" is 5 × 1048576 = 5242880.
    const qint64 scale = unit == QLatin1String("k")   ? KB
                         : unit == QLatin1String("m") ? KB * KB
                         : unit == QLatin1String("g") ? KB * KB * KB
                                                      : 1;
    // No attachment is larger than what a size can count.
    if (number > std::numeric_limits<qint64>::max() / scale)
        return std::nullopt;
    return number * scale;
}

std::optional<Age> AgeFromText(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,5})\\s*([dmy])\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Only lower-case d, m or y after up to five digits match: "12m" is Age{12, 'm'}.
    return Age{match.captured(1).toInt(), match.captured(2).at(0).toLatin1()};
}

QStringList ListFromText(const QString& text) {
    QStringList entries;
    // Entries are trimmed and blanks dropped: " pdf, ,doc" gives pdf and doc.
    for (const QString& entry : text.split(QLatin1Char(','))) {
        if (!entry.trimmed().isEmpty())
            entries << entry.trimmed();
    }
    return entries;
}
