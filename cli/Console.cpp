/*
 * Writes the command line's output: plain lines to standard output, error text to standard error
 * with a prefix on each line, and raw progress text to standard error.
 */
#include "Console.h"

#include <QStringList>
#include <cstdio>
#include <unistd.h>

void PrintLine(const QString& line) {
    std::fputs(qUtf8Printable(line + QLatin1Char('\n')), stdout);
}

void PrintError(const QString& command, const QString& text) {
    QString lines = text;
    // Each \r\n becomes \n first so that no stray carriage return ends a printed line; empty lines
    // are then dropped by the split.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QString prefix = QStringLiteral("quillmere") +
                           (command.isEmpty() ? QString() : QLatin1Char(' ') + command) +
                           QStringLiteral(": ");
    for (const QString& line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        std::fputs(qUtf8Printable(prefix + line + QLatin1Char('\n')), stderr);
    std::fflush(stderr);
}

bool ErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

void WriteToTerminal(const QString& text) {
    std::fputs(qUtf8Printable(text), stderr);
    std::fflush(stderr);
}

QString OneLine(const QString& text) {
    QString line = text;
    // Other_Control covers tabs, line feeds and carriage returns, and each becomes one space, so
    // the length stays the same.
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return line;
}
