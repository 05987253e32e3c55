#pragma once

#include "AttachmentRule.h"
#include "GObjectRef.h"
#include "PartSplice.h"

#include "mailstore/GMime.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Attachment;

// A message file parsed by GMime. Part contents stay in the file and are read
// when they are needed, so a big attachment is never held in memory; the file
// must therefore stay open (and must not be overwritten) while this lives.
class MimeMessage : public std::enable_shared_from_this<MimeMessage> {
public:
    // Throws MailStoreError when the file cannot be opened or is no message.
    static std::shared_ptr<MimeMessage> Parse(const QString& path);

    QString Subject() const;
    // Only a new value touches the header, so that an unchanged subject is
    // written back byte for byte as it came.
    void SetSubject(const QString& subject);
    QString SenderName() const;
    QString Body() const;
    // The date of the topmost Received: header; invalid when there is none
    // that can be read.
    QDateTime ReceivedHeaderTime() const;

    int AttachmentCount() const;
    // index runs from 1 to AttachmentCount().
    std::shared_ptr<Attachment> AttachmentAt(int index);
    // Takes a listed part out of the message; a container left empty gets an
    // empty text body so that the message stays valid MIME.
    void Remove(GMimeObject* part);

    // Where a listed part's body stands in the file the message was read
    // from, when it can be located exactly.
    std::optional<ByteRange> StoredBody(GMimeObject* part) const;
    const QString& Path() const { return m_path; }

    bool IsChanged() const { return m_changed; }
    // Writes the changed message to fd, the new file at path: the file it
    // came from without the bytes of the removed parts, so that everything
    // else stays byte for byte, when those parts can be located exactly and
    // the result reads back as this message; else as GMime serialises it.
    // Returns the new file as read back, when it was read back. Throws
    // MailStoreError on a write error.
    std::shared_ptr<MimeMessage> WriteTo(int fd, const QString& path) const;
    // The file was renamed; its contents are still read through the same
    // open file.
    void Moved(const QString& path) { m_path = path; }
    GMimeFormatOptions* FormatOptions() const { return m_options.get(); }

private:
    MimeMessage(const QString& path, GObjectRef<GMimeMessage> message, bool crlf,
                QByteArray leading);

    void NoteCut(const std::optional<ByteRange>& cut);
    // Serialised by GMime, in the line endings of the file's first header.
    void WriteSerialisedTo(int fd) const;
    // The message's shape as a reader sees it: the bodies and the attachments
    // with their types and names. Sizes are left out on purpose: GMime reads
    // a part's last line break differently depending on the next delimiter.
    QStringList Outline() const;

    QString m_path;
    GObjectRef<GMimeMessage> m_message;
    // Blank lines before the first header, kept so a rewrite changes nothing else.
    QByteArray m_leading;
    std::unique_ptr<GMimeFormatOptions, void (*)(GMimeFormatOptions*)> m_options;
    PartListing m_parts;
    bool m_changed = false;
    // The removed parts' bytes, in file order, while every change so far is
    // such a cut.
    std::vector<ByteRange> m_cuts;
    bool m_onlyCuts = true;
};
