#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// One attachment of a message, as a mail client lists it. It stays bound to
// the message it came from: Delete takes it out of that message, and the
// change is stored by the message's Save.
class Attachment {
public:
    virtual ~Attachment() = default;

    virtual QString FileName() const = 0;
    // Decoded size in bytes.
    virtual qint64 Size() const = 0;
    // The declared MIME type, in lower case: "application/pdf".
    virtual QString MimeType() const = 0;
    // Writes the decoded content to a new file at path; fails rather than
    // replace a file that exists. progress is called after each piece
    // written, so that a window stays painted through a big attachment.
    // Once the file is written, Size costs nothing more. From a message
    // bound to a batch (ItemCollection's OpenBatch), the file gets its name
    // only when the batch stores the message. landed is called once the
    // file has its name, always before the message's change is stored, and
    // maybe in the batch's own thread.
    virtual void SaveAsFile(const QString& path, const std::function<void()>& progress = {},
                            std::function<void()> landed = {}) = 0;
    // Whether the file at path holds exactly what SaveAsFile writes: a copy
    // that an earlier run saved.
    virtual bool IsSavedAs(const QString& path) const = 0;
    // Removes the attachment from its message: the message's count falls by
    // one and later attachments move down one place.
    virtual void Delete() = 0;
    // The same, leaving in its place a short note that says what it was and,
    // with a savedPath, where its file is.
    virtual void DeleteLeavingNote(const QString& savedPath) = 0;
};
