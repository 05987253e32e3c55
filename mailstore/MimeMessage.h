#pragma once

#include "AttachmentRule.h"
#include "GObjectRef.h"
#include "MessageBytes.h"
#include "MessageEdits.h"
#include "MessageStructure.h"
#include "PartSplice.h"
#include "PositionsLeft.h"
#include "RemovalNote.h"
#include "StagedFile.h"

#include "mailstore/GMime.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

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
    QString SenderAddress() const;
    QString MessageId() const;
    QString Body() const;
    // The date of the topmost Received: header; invalid when there is none
    // that can be read.
    QDateTime ReceivedHeaderTime() const;

    int AttachmentCount() const;
    // index runs from 1 to AttachmentCount().
    std::shared_ptr<Attachment> AttachmentAt(int index);
    // Takes a listed part out of the message; a container left empty gets an
    // empty text body so that the message stays valid MIME. Parts removed
    // from a multipart leave GMime's tree only when the message is written.
    // With a note, the note takes the part's place instead.
    void Remove(GMimeObject* part, std::optional<RemovalNote> note = std::nullopt);

    // Where a listed part's content (a leaf's, or an attached message whole)
    // stands in the file the message was read from, when it can be located
    // exactly; substreams of File() read it.
    std::optional<ByteRange> StoredBody(GMimeObject* part) const;
    GMimeStream* File() const { return m_file.get(); }
    const QString& Path() const { return m_path; }

    // Why mail readers could split this message differently; empty when
    // they cannot. Such a message is never rewritten.
    const QString& Ambiguity() const;
    // The ambiguity that a run must report: the message lists attachments,
    // or hides parts nested too deeply to be listed at all.
    QString AmbiguityToReport() const;
    // The message has a signed or encrypted part, which stays as it is.
    bool KeepsSealedParts() const { return m_parts.sealedKept; }
    bool IsChanged() const { return m_changed; }
    // Writes the changed message to fd, the new file at path, and reads it
    // back: the file it came from with the removed parts' bytes cut out (a
    // multipart or message left with nothing gets an empty text part, a
    // Content-Length header the new length), every other byte as it was.
    // The new file must hold exactly those bytes and read back as this
    // message without the removed parts, every header and kept part the
    // same, or it is refused. Returns the new file as read back. Throws
    // MailStoreError: StructureAmbiguous before anything is written,
    // NotChangedSafely when a removed part cannot be located exactly or the
    // check fails, Failed on a write error. The folders that attachments of
    // this message were saved into are synced first, so that every saved
    // file is on disk under its name before anything of the change is.
    std::shared_ptr<MimeMessage> WriteVerified(int fd, const QString& path);
    // An attachment of this message was written to file. It lands at once,
    // its name reaching the disk with one sync of its folder before the
    // message is changed; or, once StageSaves was called, it waits among the
    // message's staged files for whoever stores the message to land it.
    void Saved(StagedFile file);
    // Files saved from now on wait to be landed with the message's change,
    // up to as many as can stay open at once.
    void StageSaves() { m_stagesSaves = true; }
    std::vector<StagedFile> TakeStaged() { return std::exchange(m_staged, {}); }
    // How many files saved from the message are on disk under their names:
    // the first ones saved, before those that still wait.
    qsizetype FilesLanded() const { return m_landed; }
    // Lands the staged files that no one took, as Saved would have at once.
    void LandStaged();
    // The file was renamed; its contents are still read through the same
    // open file.
    void Moved(const QString& path) { m_path = path; }
    GMimeFormatOptions* FormatOptions() const { return m_options.get(); }

private:
    // A part taken out of a multipart, and where it stands in the file.
    struct Removal {
        GMimeObject* part;
        GMimeMultipart* multipart;
        std::optional<ByteRange> stored;
        std::optional<RemovalNote> note;
    };

    MimeMessage(const QString& path, GObjectRef<GMimeStream> file, GObjectRef<GMimeMessage> message,
                QByteArray leading, const QString& parserTrouble, bool hidesParts);

    void LandNow(StagedFile& file);
    void CutWholeContent(GMimeObject* part, const std::optional<RemovalNote>& note);
    // The stretch of a removed part gives way to its note, after the
    // delimiter line that stays.
    void PutNote(const ByteRange& stored, const RemovalNote& note);
    // The line break that ends the line before lineStart.
    QByteArray LineBreakBefore(qint64 lineStart) const;
    // The line break of the delimiter line before a removed part, which its
    // note's lines take.
    QByteArray NoteLineBreak(const Removal& removal) const;
    void ApplyRemovals();
    void CutEmptiedMultipart(const ByteRange& stored);
    void UpdateContentLength();
    QByteArrayList Outline() const;
    std::shared_ptr<MimeMessage> ReadBack(const QString& path) const;

    QString m_path;
    GObjectRef<GMimeStream> m_file;
    MessageBytes m_bytes;
    GObjectRef<GMimeMessage> m_message;
    // Blank lines before the first header, kept so a rewrite changes nothing else.
    QByteArray m_leading;
    std::unique_ptr<GMimeFormatOptions, void (*)(GMimeFormatOptions*)> m_options;
    // Every attachment as listed when the message was read; m_left tells
    // which of them are still in it.
    PartListing m_parts;
    std::unordered_map<GMimeObject*, int> m_listedAt;
    PositionsLeft m_left;
    // Removed from a multipart, still in GMime's tree.
    std::vector<Removal> m_pending;
    MessageStructure m_structure;
    // Delimiter look-alikes are looked for only when a change may come.
    mutable std::optional<QString> m_ambiguity;
    bool m_hidesParts;
    bool m_changed = false;
    MessageEdits m_edits;
    // The line break of the header of a message whose whole content went.
    QByteArray m_wholeLineBreak = "\n";
    // Whether every change so far is an edit of known bytes.
    bool m_editable = true;
    QStringList m_savedInto;
    bool m_stagesSaves = false;
    std::vector<StagedFile> m_staged;
    qsizetype m_landed = 0;
};
