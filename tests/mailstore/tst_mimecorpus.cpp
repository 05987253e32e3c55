#include "MaildirFixture.h"
#include "mailstore/AttachmentRule.h"
#include "mailstore/FolderCollection.h"
#include "mailstore/GMime.h"
#include "mailstore/GObjectRef.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/maildir/MaildirFolder.h"
#include "mailstore/maildir/MaildirTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

const QString Corpus = QStringLiteral(QUILLMERE_TESTDATA);

// Messages where our attachment rule, or GMime's reading of a broken
// message, legitimately gives another attachment list or text body than the
// reference parser. The reason is kept beside each file.
const QHash<QString, QString> ListedDifferently = {
    // Our rule: a named leaf that is not the body is an attachment, text or not.
    {"cpython-msg_44.eml", "second text/plain part named msg.txt is not the body"},
    {"notmuch-mbox-attachment.eml", "inline text/x-patch part with a file name"},
    {"flanker-message-external-body.eml", "message/external-body is a leaf with a NAME"},
    // Our rule: images the HTML body shows by Content-ID are not attachments.
    {"mimetools-bluedot-postcard.eml", "inline image referenced by cid: in the HTML"},
    {"phpmime-issue115.eml", "two inline images referenced by cid: in the HTML"},
    {"phpmime-m0008.eml", "two inline images referenced by cid: in the HTML"},
    {"rubymail-attachment_message_rfc822_inline_image.eml", "inline image shown by cid:"},
    // GMime decodes file names the reference parser leaves alone.
    {"mimetools-multi-2evil.eml", "encoded words inside a quoted name are decoded"},
    {"rubymail-attachment_with_unquoted_name.eml", "unquoted name with blanks kept whole"},
    {"flanker-russian-attachment-yahoo.eml",
     "raw UTF-8 name cut inside its last character, read as another charset"},
    {"mimetools-malformed-content-type-zip.eml",
     "Content-Type without a media type: GMime drops its name parameter"},
    // Our rule: a signature, and whatever a signed part holds, is no attachment.
    {"flanker-signed.eml", "S/MIME signature smime.p7s"},
    {"notmuch-PATCH-1-2-system_data_types.7-srcfix.eml", "attachments inside a signed part"},
    {"rubymail-raw_email7.eml", "PGP signature signature.asc"},
    {"rubymail-raw_email_with_nested_attachment.eml", "attachments inside a signed part"},
    {"rubymail-sig_only_email.eml", "PGP signature signature.asc"},
    // Our rule: line-based content is saved with local (LF) line ends,
    // whatever the store holds; these files are stored with CRLF.
    {"flanker-enclosed.eml", "attached message saved with LF line ends"},
    {"mime4j-example.eml", "8bit text saved with LF line ends"},
    {"mimekit-unexpected-null-bytes-in-body.eml", "8bit content saved with LF line ends"},
    {"rubymail-attachment_content_disposition.eml", "7bit text saved with LF line ends"},
    {"rubymail-attachment_message_rfc822.eml", "attached message saved with LF line ends"},
    {"rubymail-attachment_nonascii_filename.eml", "7bit text saved with LF line ends"},
    {"rubymail-japanese_attachment_long_name.eml", "7bit text saved with LF line ends"},
    {"rubymail-raw_email_with_mimepart_without_content_type.eml",
     "attached message saved with LF line ends"},
    // Our rule: an undeclared 8-bit name that is no UTF-8 is Windows-1252.
    {"rubymail-attachment_with_encoded_name.eml", "raw 0x8A in the name is \"Š\""},
    // GMime decodes what the reference parser returns raw, or decodes
    // invalid base64 its own way.
    {"mimetools-twopart.eml", "\"base64 \" with a trailing blank is still base64 to GMime"},
    {"mimekit-invalid-content-transfer-encoding-multiple.eml", "invalid base64"},
    {"phpmime-m0018.eml", "invalid base64"},
    {"phpmime-m0028.eml", "plain text labelled base64"},
    // An attached message in a multipart without its close delimiter cannot
    // be located exactly in the file, so GMime writes it out anew.
    {"gmime-rfc2060.eml", "attached message re-serialised (1 byte)"},
    {"mimetools-jt-0498.eml", "truncated attached message re-serialised"},
    {"flanker-enclosed-broken.eml", "attached message with mixed line endings re-serialised"},
    // Broken structures that the two parsers cut differently.
    {"cpython-msg_15.eml", "inner multipart reuses the outer boundary: GMime sees xx.gif"},
    {"flanker-missing-final-boundary.eml", "no close delimiter: body runs on differently"},
    {"mime4j-obsolete.eml", "no blank line after the headers"},
    {"mimetools-utf8-bom-at-start.eml", "byte-order mark before the first header"},
    {"mime4j-very-long-boundary.eml", "boundary longer than the line limit"},
    {"mime4j-weird-boundary.eml", "boundary with unusual characters"},
};

using Kind = MailStoreError::Kind;

// Messages that are left byte for byte as they are, and why. Readers split
// the ambiguous ones differently; the others lose a kept part's last line
// break once the part before a missing close delimiter is cut away, or
// their attachment cannot be located exactly in the file.
const QHash<QString, Kind> LeftAsTheyAre = {
    {"cpython-msg_15.eml", Kind::StructureAmbiguous},
    {"mime4j-boundary-name-clash.eml", Kind::StructureAmbiguous},
    {"rubymail-email_with_similar_boundaries.eml", Kind::StructureAmbiguous},
    {"mimetools-double-content-disposition.eml", Kind::StructureAmbiguous},
    {"mimetools-double-content-type.eml", Kind::StructureAmbiguous},
    {"flanker-enclosed-broken.eml", Kind::NotChangedSafely},
    {"gmime-rfc2060.eml", Kind::NotChangedSafely},
    {"mimekit-missing-multipart-end-boundary.eml", Kind::NotChangedSafely},
    {"mimetools-jt-0498.eml", Kind::NotChangedSafely},
};

// The body's bytes stay as they were, but the close delimiter now ends the
// file without a line break, and GMime then reads the CR before it as part of
// the body.
const QStringList BodyGainsLineBreak = {"rubymail-japanese_attachment.eml"};

// GMime reads no message from this one: there is no header at all.
const QStringList Unreadable = {
    "mime4j-malformedHeader-noheader.eml",
};

QByteArray Sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The transfer-decoded octets of the text body that the store chose, read
// straight from the stored file; null when it has no text body.
QByteArray TextBodyOctets(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The store reads a message after the blank lines some senders put first.
    QByteArray bytes = file.readAll();
    static const QRegularExpression blankLines(QStringLiteral("^([ \\t\\r]*\\n)*"));
    bytes.remove(0, blankLines.match(QString::fromLatin1(bytes.left(4096))).capturedLength());
    const auto stream = GObjectRef<GMimeStream>::adopt(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    const auto parser = GObjectRef<GMimeParser>::adopt(g_mime_parser_new_with_stream(stream.get()));
    const auto message =
        GObjectRef<GMimeMessage>::adopt(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        return {};
    GMimeObject* body = ListParts(message.get()).textBody;
    if (!body)
        return {};
    const auto out = GObjectRef<GMimeStream>::adopt(g_mime_stream_mem_new());
    if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(body)))
        g_mime_data_wrapper_write_to_stream(content, out.get());
    GByteArray* written = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char*>(written->data), written->len);
}

// Whether every line of the changed file stands in the original, in the same
// order and byte for byte: nothing was written anew but the empty text part
// where a container lost its every part, and a Content-Length's new value.
// Lines with their line breaks, so that a line break added or lost shows.
QList<QByteArray> Lines(const QByteArray& text) {
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype end = text.indexOf('\n', at);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        lines << text.mid(at, next - at);
        at = next;
    }
    return lines;
}

bool WrittenOnlyByCutting(const QByteArray& original, const QByteArray& changed) {
    const QList<QByteArray> from = Lines(original);
    qsizetype at = 0;
    for (const QByteArray& line : Lines(changed)) {
        if (line.startsWith("Content-Type: text/plain; charset=us-ascii") ||
            line.startsWith("Content-Length: "))
            continue;
        while (at < from.size() && from[at] != line)
            ++at;
        if (at++ == from.size())
            return false;
    }
    return true;
}

QString OnlyFile(const QString& dir) {
    const QStringList files = QDir(dir).entryList(QDir::Files);
    return files.size() == 1 ? QDir(dir).absoluteFilePath(files.first()) : QString();
}

} // namespace

class tst_MimeCorpus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyMessage_data();
    void everyMessage();

private:
    void Check(const QString& file);

private:
    QJsonObject m_expected;
};

void tst_MimeCorpus::initTestCase() {
    QFile expected(Corpus + QStringLiteral("/expected.json"));
    if (!expected.open(QIODevice::ReadOnly))
        QSKIP("The shared test messages are not there; the corpus checks were skipped.");
    m_expected = QJsonDocument::fromJson(expected.readAll()).object()["messages"].toObject();
    QVERIFY(!m_expected.isEmpty());
}

void tst_MimeCorpus::everyMessage_data() {
    QTest::addColumn<QString>("file");
    for (const QString& file : m_expected.keys())
        QTest::newRow(qPrintable(file)) << file;
}

// Each message is delivered into a real Maildir, its attachments are listed,
// saved and removed as a run does, and the message is read back.
void tst_MimeCorpus::everyMessage() {
    QFETCH(QString, file);
    try {
        Check(file);
    } catch (const MailStoreError& error) {
        QFAIL(qPrintable(error.description()));
    }
}

void tst_MimeCorpus::Check(const QString& file) {
    const QJsonObject expected = m_expected[file].toObject();
    const QDateTime modified(QDate(2019, 9, 9), QTime(9, 9, 9));
    MaildirFixture fixture;
    fixture.addMessage(QString(), ReadFile(Corpus + QStringLiteral("/mime/") + file),
                       QStringLiteral("FS"), modified);
    const auto items = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
    if (Unreadable.contains(file)) {
        QVERIFY_THROWS_EXCEPTION(MailStoreError, items->Item(1));
        return;
    }
    const auto item = items->Item(1);
    const QJsonValue received = expected["received_date"]["iso"];
    if (received.isString())
        QCOMPARE(item->ReceivedTime(), QDateTime::fromString(received.toString(), Qt::ISODate));
    const QString cur = fixture.root() + QStringLiteral("/cur");
    const QByteArray bodyBefore = TextBodyOctets(OnlyFile(cur));

    QTemporaryDir saved;
    QStringList listed;
    for (int i = 1; i <= item->AttachmentCount(); ++i) {
        const auto attachment = item->AttachmentAt(i);
        const QString target = saved.filePath(QString::number(i));
        attachment->SaveAsFile(target);
        const QByteArray content = ReadFile(target);
        QCOMPARE(attachment->Size(), content.size());
        listed << QStringLiteral("%1 %2 %3")
                      .arg(attachment->FileName())
                      .arg(content.size())
                      .arg(QString::fromLatin1(Sha256(content)));
    }
    QStringList reference;
    for (const auto& value : expected["attachments"].toArray()) {
        const QJsonObject entry = value.toObject();
        // An unnamed part gets a name of ours; size and content must agree.
        const QString name = entry["filename"].isString()
                                 ? entry["filename"].toString()
                                 : listed.value(reference.size()).section(' ', 0, -3);
        reference << QStringLiteral("%1 %2 %3")
                         .arg(name)
                         .arg(entry["size"].toInteger())
                         .arg(entry["sha256"].toString());
    }
    const QJsonValue textPlain = expected["text_plain"];
    const QByteArray referenceBody = textPlain.isObject()
                                         ? textPlain["octets_sha256"].toString().toLatin1()
                                         : Sha256(bodyBefore);
    if (ListedDifferently.contains(file)) {
        // The table names only real differences.
        QVERIFY2(listed != reference || Sha256(bodyBefore) != referenceBody,
                 "agrees with the reference now: take it out of the table");
    } else {
        QCOMPARE(Sha256(bodyBefore), referenceBody);
        QCOMPARE(listed, reference);
    }

    const QByteArray original = ReadFile(OnlyFile(cur));
    while (item->AttachmentCount() > 0)
        item->AttachmentAt(1)->Delete();
    item->SetSubject(item->Subject());
    if (LeftAsTheyAre.contains(file)) {
        try {
            item->Save();
            QFAIL("a message readers disagree on, or that cannot be cut, was changed");
        } catch (const MailStoreError& error) {
            QCOMPARE(error.kind(), LeftAsTheyAre[file]);
        }
        QCOMPARE(ReadFile(OnlyFile(cur)), original);
        QVERIFY(QDir(fixture.root() + QStringLiteral("/tmp")).isEmpty());
        return;
    }
    item->Save();

    const QString stored = OnlyFile(cur);
    QVERIFY(stored.endsWith(QStringLiteral(":2,FS")));
    QCOMPARE(QFileInfo(stored).lastModified(), modified);
    QVERIFY(QDir(fixture.root() + QStringLiteral("/tmp")).isEmpty());
    QVERIFY(WrittenOnlyByCutting(original, ReadFile(stored)));
    const auto reread = items->Item(1);
    QCOMPARE(reread->AttachmentCount(), 0);
    if (!BodyGainsLineBreak.contains(file))
        QCOMPARE(TextBodyOctets(stored), bodyBefore);
}

QTEST_MAIN(tst_MimeCorpus)
#include "tst_mimecorpus.moc"
