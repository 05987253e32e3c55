#pragma once

#include "MessageBytes.h"

#include "mailstore/GMime.h"

#include <QByteArrayList>
#include <QString>
#include <unordered_map>

// The multiparts around every part of a message, and whether mail readers
// could disagree about where its parts begin and end.
struct MessageStructure {
    // For every part, attached messages' parts too: the boundaries of the
    // multiparts that hold it, nearest first.
    std::unordered_map<GMimeObject*, QByteArrayList> enclosing;
    // Every multipart's boundary, each once.
    QByteArrayList boundaries;
    // Why readers may disagree; empty when they cannot.
    QString ambiguity;
};

// parserTrouble: what GMime's parser reported as making parts of the input
// uncertain (conflicting headers or parameters, too deep a nesting).
MessageStructure ReadStructure(GMimeMessage* message, const QString& parserTrouble);

// A line from `from` on that a reader splitting lines at CR, LF or CRLF takes
// for a delimiter of one of the boundaries and GMime does not, or the other
// way round ("--b\rjunk" in an LF message): empty when there is none.
QString DelimiterLookAlike(const MessageBytes& bytes, qint64 from,
                           const QByteArrayList& boundaries);
