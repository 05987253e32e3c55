#pragma once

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
    // Why readers may disagree; empty when they cannot.
    QString ambiguity;
};

// parserTrouble: what GMime's parser reported as making parts of the input
// uncertain (conflicting headers or parameters, too deep a nesting).
MessageStructure ReadStructure(GMimeMessage* message, const QString& parserTrouble);
