#pragma once

#include <QString>

// The command line's two channels: what was asked for (listings, dry-run
// lines, the summary) on standard output, what went wrong on standard error,
// each line prefixed with the command that says it.

void PrintLine(const QString& line);
// "quillmere COMMAND: text", one line for each line of text.
void PrintError(const QString& command, const QString& text);

// Whether standard error is a terminal, where a progress line may overwrite itself.
bool ErrorIsTerminal();
// Writes text to standard error as it stands, flushed.
void WriteToTerminal(const QString& text);

// Control characters of message text (tabs, line breaks) would break a line
// apart: they become blanks.
QString OneLine(const QString& text);
