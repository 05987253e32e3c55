#pragma once

#include <QString>
#include <QtGlobal>

// One attachment of a message, as a mail client lists it. It stays bound to
// the message it came from: Delete takes it out of that message, and the
// change is stored by the message's Save.
class Attachment {
public:
    virtual ~Attachment() = default;

    virtual QString FileName() const = 0;
    // Decoded size in bytes.
    virtual qint64 Size() const = 0;
    // Writes the decoded content to a new file at path; fails rather than
    // replace a file that exists.
    virtual void SaveAsFile(const QString& path) = 0;
    // Removes the attachment from its message: the message's count falls by
    // one and later attachments move down one place.
    virtual void Delete() = 0;
};
