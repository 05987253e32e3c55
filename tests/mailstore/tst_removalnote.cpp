/*
 * Tests that removing an attachment with a note left behind rewrites a maildir message in place. A
 * fixture builds the store folder, and each test adds one raw message and opens it through the
 * maildir tree. It then calls DeleteLeavingNote and Save, and reads the single file back from cur/
 * for byte-level checks. A second open of the folder checks how the rewritten message is parsed.
 * init gives each test function and data row its own fixture, so the folder holds exactly the one
 * message that OnlyMessage expects.
 */
#include "MaildirFixture.h"
#include "mailstore/FolderCollection.h"
#include "mailstore/maildir/MaildirFolder.h"
#include "mailstore/maildir/MaildirTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Returns an empty array when the file cannot be opened, so a missing message shows up as a failed
// comparison.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The checks look for this content's base64 form and its SHA-256, and its byte count appears in
// the note text.
const QByteArray Pdf = "%PDF-1.4 a small report";

// A text body and two attachments, with the line ends given.
QByteArray TwoAttachments(const QByteArray& lineBreak) {
    // The text is written with LF and converted at the end, so one text serves both line-end rows.
    // The zip part has no transfer encoding, so its content "PK zip" is 6 bytes, which is the size
    // its note must state.
    QByteArray text = "From: a@example.org\nSubject: Notes\nMIME-Version: 1.0\n"
                      "Content-Type: multipart/mixed; boundary=\"B\"\n\n"
                      "--B\nContent-Type: text/plain\n\nThe body.\n"
                      "--B\nContent-Type: application/pdf; name=\"report.pdf\"\n"
                      "Content-Disposition: attachment; filename=\"report.pdf\"\n"
                      "Content-Transfer-Encoding: base64\n\n" +
                      Pdf.toBase64() +
                      "\n--B\nContent-Type: application/zip\n"
                      "Content-Disposition: attachment; filename=\"Grüße.zip\"\n\nPK zip\n"
                      "--B--\n";
    // The source has no CR, so replacing every LF with "\r\n" gives uniform CRLF, and "\n" leaves
    // the text unchanged.
    return text.replace("\n", lineBreak);
}

} // namespace

// A removed attachment can leave a note in its place: a text part any mail
// program shows, saying what it was and where its file went, with headers
// other programs read; everything else of the message stays as it was.
class tst_RemovalNote : public QObject {
    Q_OBJECT

    std::unique_ptr<MaildirFixture> m_mail;

    // Opens the tree anew on each call, so a call after Save sees what was written to disk.
    std::shared_ptr<MailFolder> Work() const {
        return OpenMaildirTree(m_mail->root() + "/Store")->Folders()->Item("Work");
    }
    // Yields an empty path unless cur/ holds exactly one file. A save that left a second copy then
    // makes ReadFile return empty data, and the comparison fails.
    QString OnlyMessage() const {
        const QDir cur(m_mail->root() + "/Store/Work/cur");
        const QStringList files = cur.entryList(QDir::Files);
        return files.size() == 1 ? cur.filePath(files.first()) : QString();
    }

private slots:
    void init() {
        m_mail = std::make_unique<MaildirFixture>();
        m_mail->addFolder("Store/Work");
    }

    // Runs the test once with LF and once with CRLF line ends throughout.
    void notesStandWhereTheAttachmentsWere_data() {
        QTest::addColumn<QByteArray>("lineBreak");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CRLF") << QByteArray("\r\n");
    }
    void notesStandWhereTheAttachmentsWere() {
        QFETCH(QByteArray, lineBreak);
        const QByteArray before = TwoAttachments(lineBreak);
        m_mail->addMessage("Store/Work", before);
        {
            // The inner block ends this item's lifetime before the file is read back and the
            // folder reopened.
            const auto item = Work()->Items()->Item(1);
            QCOMPARE(item->AttachmentCount(), 2);
            // The first call removes the PDF and passes a path, so its note says where the file
            // went. The second call also uses index 1, and the later checks show it removes the
            // zip, with an empty path, so its note says the file was deleted.
            item->AttachmentAt(1)->DeleteLeavingNote("/home/ann/Saved/F) Store~Work A)report.pdf");
            item->AttachmentAt(1)->DeleteLeavingNote(QString());
            item->Save();
        }
        const QByteArray after = ReadFile(OnlyMessage());
        const QString today = QDate::currentDate().toString(Qt::ISODate);

        // Every byte up to the first removed part's delimiter line is kept,
        // and so are the delimiter lines themselves.
        const qsizetype firstRemoved = before.indexOf("--B" + lineBreak + "Content-Type: app");
        // firstRemoved is the offset of the PDF part's delimiter. Adding 5 keeps that delimiter in
        // the compared prefix: with CRLF the 5 bytes are "--B\r\n", and with LF they are "--B\n"
        // plus the "C" that the note's own Content-Type header also starts with.
        QCOMPARE(after.left(firstRemoved + 5), before.left(firstRemoved + 5));
        // One delimiter before the body and one before each note; the close delimiter "--B--" does
        // not match this pattern.
        QCOMPARE(after.count("--B" + lineBreak), 3);
        QVERIFY(after.endsWith("--B--" + lineBreak));
        QVERIFY(!after.contains(Pdf.toBase64()));
        QVERIFY(!after.contains("PK zip"));

        // The path turns into a file URL in which spaces become %20 while ")" and "~" stay. The
        // note breaks after "saved as" and ends with "]" right before the next delimiter.
        const QByteArray saved =
            "[Attachment \"report.pdf\" (application/pdf, " + QByteArray::number(Pdf.size()) +
            " bytes) removed by Quillmere on " + today.toUtf8() + "; saved as" + lineBreak +
            "file:///home/ann/Saved/F)%20Store~Work%20A)report.pdf]" + lineBreak + "--B";
        QVERIFY2(after.contains(saved), after.constData());
        // Without a path the note says "removed and deleted"; 6 bytes is the length of "PK zip".
        QVERIFY(after.contains("[Attachment \"Grüße.zip\" (application/zip, 6 bytes) removed and "
                               "deleted by Quillmere on " +
                               today.toUtf8() + ".]" + lineBreak + "--B--"));
        QVERIFY(after.contains("X-Quillmere-Removed: report.pdf" + lineBreak));
        // The hash is taken over the decoded PDF content, not over its base64 text.
        QVERIFY(after.contains("X-Quillmere-Removed-SHA256: " +
                               QCryptographicHash::hash(Pdf, QCryptographicHash::Sha256).toHex() +
                               lineBreak));
        QVERIFY(after.contains("X-Quillmere-Saved-As: file:///home/ann/Saved/"));
        // The zip's name is not ASCII, so its header value must be an RFC 2047 encoded word, which
        // starts with "=?".
        QVERIFY(after.contains("X-Quillmere-Removed: =?"));
        QVERIFY(after.contains("Content-Transfer-Encoding: 8bit" + lineBreak));
        // With CRLF, every LF must be part of a CRLF, so the notes and added headers must follow
        // the message's line ends.
        if (lineBreak == "\r\n")
            QCOMPARE(after.count('\n'), after.count("\r\n"));

        // A note is never taken as an attachment again, and the body stays
        // the body.
        const auto again = Work()->Items()->Item(1);
        // Reparsed from disk, the notes count as neither attachments nor body text.
        QCOMPARE(again->AttachmentCount(), 0);
        QCOMPARE(again->Body(), QString("The body."));
    }

    // A message whose only content is the attachment becomes the note.
    void aWholeContentBecomesTheNote() {
        // The attachment is the message's whole top-level content, with no multipart around it.
        m_mail->addMessage("Store/Work",
                           "From: a@example.org\r\nSubject: Only\r\nMIME-Version: 1.0\r\n"
                           "Content-Type: application/pdf; name=\"only.pdf\"\r\n"
                           "Content-Disposition: attachment; filename=\"only.pdf\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\n" +
                               Pdf.toBase64() + "\r\n");
        {
            const auto item = Work()->Items()->Item(1);
            item->AttachmentAt(1)->DeleteLeavingNote(QString());
            item->Save();
        }
        const QByteArray after = ReadFile(OnlyMessage());
        // The header lines before Content-Type are kept byte for byte, and the content type
        // becomes UTF-8 text.
        QVERIFY2(after.startsWith("From: a@example.org\r\nSubject: Only\r\nMIME-Version: 1.0\r\n"
                                  "Content-Type: text/plain; charset=utf-8\r\n"),
                 after.constData());
        const auto again = Work()->Items()->Item(1);
        QCOMPARE(again->AttachmentCount(), 0);
        QVERIFY2(again->Body().startsWith("[Attachment \"only.pdf\" (application/pdf"),
                 qPrintable(again->Body()));
    }
};

QTEST_GUILESS_MAIN(tst_RemovalNote)
#include "tst_removalnote.moc"
