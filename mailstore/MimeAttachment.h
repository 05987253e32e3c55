#pragma once

#include "Attachment.h"
#include "DecodedContent.h"
#include "GObjectRef.h"
#include "PartSplice.h"

#include "mailstore/GMime.h"

#include <memory>
#include <optional>

class MimeMessage;

// An attachment of a parsed message: a leaf part or an attached message.
class MimeAttachment : public Attachment {
public:
    MimeAttachment(std::shared_ptr<MimeMessage> message, GMimeObject* part);

    QString FileName() const override { return m_fileName; }
    qint64 Size() const override;
    QString MimeType() const override;
    void SaveAsFile(const QString& path, const std::function<void()>& progress = {},
                    std::function<void()> landed = {}) override;
    bool IsSavedAs(const QString& path) const override;
    void Delete() override;
    void DeleteLeavingNote(const QString& savedPath) override;

private:
    // Feeds the decoded content to sink; false when it cannot be read or
    // sink stops.
    bool WriteContent(const ByteSink& sink) const;
    // The part whose content is the file: of an AppleDouble pair its data
    // fork.
    GMimeObject* ContentPart() const;
    // The decoded size of a base64 body as it stands in the file, counted
    // from its encoded bytes; none for any other.
    std::optional<qint64> StoredBase64Size() const;

    std::shared_ptr<MimeMessage> m_message;
    GObjectRef<GMimeObject> m_part;
    QString m_fileName;
    mutable std::optional<qint64> m_size;
};
