#pragma once

#include <QByteArrayList>
#include <QDateTime>
#include <QString>
#include <cstdint>

// A message's INTERNALDATE as the server gave it, zone included, so that an
// APPEND can hand it back unchanged.
struct InternalDate {
    int day = 1;
    int month = 1;
    int year = 1970;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // +hhmm as a number: +0130 is 130, -0800 is -800.
    int zone = 0;

    QDateTime ToDateTime() const;
};

// What one folder listing tells about a message, without its content.
struct ListedMessage {
    uint32_t uid = 0;
    InternalDate internalDate;
    // "\Seen", "\Answered", keywords as they are; \Recent is left out, as
    // no client can set it.
    QByteArrayList flags;
    QString subject;
    QString senderName;
    QString senderAddress;
    // Without its angle brackets.
    QString messageId;
    // The structure holds a part that the attachment rule could list; a
    // message without one is never downloaded.
    bool mayHaveAttachments = false;
    // The message's mod-sequence where the server keeps them and it was
    // asked for; else 0.
    uint64_t modseq = 0;
};
