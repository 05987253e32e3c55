#pragma once

#include "Attachment.h"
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
    void SaveAsFile(const QString& path) override;
    void Delete() override;

private:
    // Streams the decoded content; returns the bytes written or -1.
    ssize_t WriteContent(GMimeStream* stream) const;
    ssize_t WriteStoredBody(const ByteRange& body, GMimeStream* stream) const;

    std::shared_ptr<MimeMessage> m_message;
    GObjectRef<GMimeObject> m_part;
    QString m_fileName;
    mutable std::optional<qint64> m_size;
};
