#pragma once

#include "AttachmentRule.h"
#include "GObjectRef.h"
#include "MessageBytes.h"
#include "MessageStructure.h"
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

    // Where a listed part's content (a leaf's, or an attached message whole)
    // stands in the file the message was read from, when it can be located
    // exactly; substreams of File() read it.
    std::optional<ByteRange> StoredBody(GMimeObject* part) const;
    GMimeStream* File() const { return m_file.get(); }
    const QString& Path() const { return m_path; }

    // Why mail readers could split this message differently; empty when
    // they cannot. Such a message is never rewritten.
    const QString& Ambiguity() const { return m_structure.ambiguity; }
    bool IsChanged() const { return m_changed; }
    // Writes the changed message to fd, the new file at path, and reads it
    // back: the file it came from without the bytes of the removed parts, so
    // that everything else stays byte for byte, else as GMime serialises it.
    // Either must read back as this message without the removed parts, every
    // header and kept part the same, or it is refused. Returns the new file
    // as read back. Throws MailStoreError: StructureAmbiguous before anything
    // is written, NotChangedSafely when no form passes the check, Failed on
    // a write error.
    std::shared_ptr<MimeMessage> WriteVerified(int fd, const QString& path) const;
    // The file was renamed; its contents are still read through the same
    // open file.
    void Moved(const QString& path) { m_path = path; }
    GMimeFormatOptions* FormatOptions() const { return m_options.get(); }

private:
    MimeMessage(const QString& path, GObjectRef<GMimeStream> file, GObjectRef<GMimeMessage> message,
                QByteArray leading, const QString& parserTrouble);

    void NoteCut(const std::optional<ByteRange>& cut);
    // Serialised by GMime, in the line endings of the file's first header.
    void WriteSerialisedTo(int fd) const;
    QByteArrayList Outline() const;
    std::shared_ptr<MimeMessage> ReadBack(const QString& path) const;

    QString m_path;
    GObjectRef<GMimeStream> m_file;
    MessageBytes m_bytes;
    GObjectRef<GMimeMessage> m_message;
    // Blank lines before the first header, kept so a rewrite changes nothing else.
    QByteArray m_leading;
    std::unique_ptr<GMimeFormatOptions, void (*)(GMimeFormatOptions*)> m_options;
    PartListing m_parts;
    MessageStructure m_structure;
    bool m_changed = false;
    // The removed parts' bytes, in file order, while every change so far is
    // such a cut.
    std::vector<ByteRange> m_cuts;
    bool m_onlyCuts = true;
};
