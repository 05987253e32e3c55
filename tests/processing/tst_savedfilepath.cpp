/*
 * Checks how the path for a saved attachment is built and how saves are logged.
 * UnusedSavedFilePath joins the save folder with a name of the form F) folder S) subject
 * A)attachment, numbers a clash before the extension and shortens a name that is too long. The
 * checks that touch disk create each returned path with NewOnly, so the next call finds it taken.
 * LogRecord and LogAttachmentSave are checked for their quoting, for appending only when logging
 * is ticked, and for what they return when no log file is named.
 */
#include "processing/SaveLog.h"
#include "processing/SavedFilePath.h"
#include "processing/UserNotice.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stands in for the user: each text the code under test shows is appended to told, so a check can
// compare the exact notices given.
struct RecordingNotice : UserNotice {
    QStringList told;
    void Tell(const QString& text) override { told << text; }
};

} // namespace

class tst_SavedFilePath : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:

    // Each row gives the save folder, the mail folder path, the subject, the attachment name and
    // the whole path expected. Slashes in the mail folder become tildes, and a closing slash on
    // the save folder is not doubled. Slashes and control characters in the subject or name become
    // underscores, and other characters pass through, so ../../etc/passwd stays a single file
    // inside the save folder.
    void namesTellWhereTheAttachmentCameFrom_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("mailFolder");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<QString>("name");
        QTest::newRow("the rule") << "/saved"
                                  << "Mailbox/Inbox"
                                  << "Report"
                                  << "a.doc"
                                  << "/saved/F) Mailbox~Inbox S) Report  A)a.doc";
        QTest::newRow("closing separator kept")
            << "/saved/"
            << "Mailbox/Inbox/Projects"
            << "Report"
            << "a.doc"
            << "/saved/F) Mailbox~Inbox~Projects S) Report  A)a.doc";
        QTest::newRow("other characters unchanged") << "/s"
                                                    << "M/I"
                                                    << "Re: a|b? \"c\" *"
                                                    << "x:y.pdf"
                                                    << "/s/F) M~I S) Re: a|b? \"c\" *  A)x:y.pdf";
        QTest::newRow("slash in subject and name") << "/s"
                                                   << "M/I"
                                                   << "1/2 done"
                                                   << "../../etc/passwd"
                                                   << "/s/F) M~I S) 1_2 done  A).._.._etc_passwd";
        QTest::newRow("control characters") << "/s"
                                            << "M/I"
                                            << "tab\there"
                                            << "new\nline.txt"
                                            << "/s/F) M~I S) tab_here  A)new_line.txt";
        // An empty subject still keeps both separators, which leaves three spaces between S) and
        // A).
        QTest::newRow("empty subject") << "/s"
                                       << "M/I"
                                       << ""
                                       << "a"
                                       << "/s/F) M~I S)   A)a";
    }

    void namesTellWhereTheAttachmentCameFrom() {
        QFETCH(QString, folder);
        QFETCH(QString, mailFolder);
        QFETCH(QString, subject);
        QFETCH(QString, attachment);
        QFETCH(QString, name);
        QCOMPARE(UnusedSavedFilePath(folder, mailFolder, subject, attachment), name);
    }

    void aClashGetsANumberBeforeTheExtension_data() {
        // Each row lists the names that successive calls on one folder must return. The copy
        // number goes before the last dot, and a name whose only dot comes first takes the number
        // at its end.
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("extension")
            << "a.pdf"
            << QStringList{"F) M~I S) s  A)a.pdf", "F) M~I S) s  A)a (2).pdf",
                           "F) M~I S) s  A)a (3).pdf"};
        QTest::newRow("no extension")
            << "README" << QStringList{"F) M~I S) s  A)README", "F) M~I S) s  A)README (2)"};
        QTest::newRow("leading dot is no extension")
            << ".profile" << QStringList{"F) M~I S) s  A).profile", "F) M~I S) s  A).profile (2)"};
        QTest::newRow("last dot") << "x.tar.gz"
                                  << QStringList{"F) M~I S) s  A)x.tar.gz",
                                                 "F) M~I S) s  A)x.tar (2).gz"};
    }

    void aClashGetsANumberBeforeTheExtension() {
        QFETCH(QString, attachment);
        QFETCH(QStringList, names);
        QTemporaryDir folder;
        for (const QString& expected : names) {
            const QString path = UnusedSavedFilePath(folder.path(), "M/I", "s", attachment);
            QCOMPARE(path, folder.path() + '/' + expected);
            QFile file(path);
            // NewOnly creates the file and fails if it already exists, so each pass leaves its
            // path taken and forces the next number.
            QVERIFY(file.open(QIODevice::NewOnly));
        }
    }

    // A run that saves many attachments of one name looks a few times per
    // attachment, not once per copy before it, and never names a taken path.
    void manyOfOneNameLookOnlyPastTheLastCopy() {
        QSet<QString> saved;
        int looks = 0;
        // Counts every existence check the path builder makes; a path counts as taken once it is
        // in saved.
        const PathTaken taken = [&](const QString& path) {
            ++looks;
            return saved.contains(path);
        };
        // Copy 3 is taken beforehand, so the run goes base, (2), then (4). The 500 calls give the
        // base name, (2), and (4) through (501), which is why the last one is (501).
        saved.insert("/saved/F) M~I S) s  A)image (3).png");
        // Carries state from one call to the next, so a later call can start past the last number
        // handed out instead of counting up from 2 again.
        CopyNumbers copies;
        QStringList paths;
        for (int i = 1; i <= 500; ++i) {
            const QString path =
                UnusedSavedFilePath("/saved", "M/I", "s", "image.png", taken, &copies);
            QVERIFY2(!saved.contains(path), qPrintable(path));
            saved.insert(path);
            paths << path;
        }
        QCOMPARE(paths.mid(0, 4), (QStringList{"/saved/F) M~I S) s  A)image.png",
                                               "/saved/F) M~I S) s  A)image (2).png",
                                               "/saved/F) M~I S) s  A)image (4).png",
                                               "/saved/F) M~I S) s  A)image (5).png"}));
        QCOMPARE(paths.last(), "/saved/F) M~I S) s  A)image (501).png");
        // The limit is at most two checks per call plus one, 1001 for the 500 calls, while
        // counting from the base name on every call would make about 125,000.
        QVERIFY2(looks <= 2 * 500 + 1, qPrintable(QString::number(looks)));
    }

    // Long subjects must shorten the name, never make it unwritable; a clash
    // on the shortened name still gets its number and its extension. The
    // subject gives way first, then the mail folder, then the file's stem.
    void aLongNameIsShortenedToFit_data() {
        // kept is a piece that every shortened name must still contain, and it shows which part
        // survived. In the CJK and emoji rows the subject gives way so far that only the
        // attachment's part is checked.
        QTest::addColumn<QString>("mailFolder");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<QString>("kept");
        QTest::newRow("RE: FW: chain")
            << "Mailbox/Inbox" << QString("RE: FW: ").repeated(40) << "report.pdf"
            << "F) Mailbox~Inbox S) RE: FW: RE: ";
        QTest::newRow("CJK") << "Mailbox/Inbox" << QString::fromUtf8("会議の議事録").repeated(15)
                             << "report.pdf"
                             << "  A)report";
        QTest::newRow("emoji with skin tone")
            << "Mailbox/Inbox" << QString::fromUtf8("\U0001F44D\U0001F3FD").repeated(40)
            << "report.pdf"
            << "  A)report";
        QTest::newRow("deep mail folder") << QString("Archive/").repeated(40) + "Inbox"
                                          << "Report"
                                          << "report.pdf"
                                          << "F) Archive~Archive~";
        QTest::newRow("long attachment name")
            << "M/I"
            << "s" << QString::fromUtf8("Überweisung ").repeated(30) + ".pdf"
            << "  A)Überweisung Überweisung ";
    }

    void aLongNameIsShortenedToFit() {
        QFETCH(QString, mailFolder);
        QFETCH(QString, subject);
        QFETCH(QString, attachment);
        QFETCH(QString, kept);
        QTemporaryDir folder;
        QStringList names;
        for (int copy = 1; copy <= 2; ++copy) {
            const QString path =
                UnusedSavedFilePath(folder.path(), mailFolder, subject, attachment);
            const QString name = QFileInfo(path).fileName();
            QCOMPARE(QFileInfo(path).path(), folder.path());
            // The name must fit in 255 bytes of UTF-8 and still be longer than 200, so it is
            // shortened only as far as needed. The round trip through UTF-8 fails if a cut split a
            // surrogate pair.
            QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
            QVERIFY2(name.toUtf8().size() > 200, qPrintable(name));
            QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
            QVERIFY2(name.contains(kept), qPrintable(name));
            // The second call clashes with the file just created, so its number goes before the
            // kept .pdf extension.
            QVERIFY2(name.endsWith(copy == 1 ? ".pdf" : " (2).pdf"), qPrintable(name));
            QFile file(path);
            QVERIFY2(file.open(QIODevice::NewOnly), qPrintable(file.errorString()));
            names << name;
        }
        QVERIFY(names[0] != names[1]);
        // The emoji are cut whole: a thumb is never left without its tone.
        if (QTest::currentDataTag() == QLatin1String("emoji with skin tone"))
            QCOMPARE(names[0].section(" S) ", 1).section("  A)", 0, 0).size() % 4, 0);
    }

    void logRecordsQuoteEachField() {
        // Each field is wrapped in double quotes, an inner quote is doubled, and the fields are
        // joined by a comma with the record ending in CRLF. Non-ASCII text is written as UTF-8.
        QCOMPARE(LogRecord("a.pdf", "/saved"), QByteArray("\"a.pdf\",\"/saved\"\r\n"));
        QCOMPARE(LogRecord("say \"hi\".txt", "/x\"y/"),
                 QByteArray("\"say \"\"hi\"\".txt\",\"/x\"\"y/\"\r\n"));
        QCOMPARE(LogRecord("Übersicht.txt", "/s"), QByteArray("\"Übersicht.txt\",\"/s\"\r\n"));
    }

    void logAppendsOnlyWhenTickedAndStopsWithoutAFile() {
        const QString log = m_dir.path() + "/saves.txt";
        RecordingNotice notice;
        // With logging unticked the call succeeds and tells nothing, even with no file named. With
        // logging ticked and no file named it fails and tells the user.
        QVERIFY(LogAttachmentSave(notice, false, "", "a", "/s"));
        QVERIFY(notice.told.isEmpty());
        QVERIFY(!LogAttachmentSave(notice, true, "", "a", "/s"));
        QCOMPARE(notice.told, QStringList{"You must specify your log file.  See the File Menu."});

        QVERIFY(LogAttachmentSave(notice, true, log, "a", "/s"));
        // Only the ticked calls append, so the file holds records a and c in that order and no
        // record b.
        QVERIFY(LogAttachmentSave(notice, false, log, "b", "/s"));
        QVERIFY(LogAttachmentSave(notice, true, log, "c", "/t/"));
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("\"a\",\"/s\"\r\n\"c\",\"/t/\"\r\n"));

        // The call still returns true when the log file cannot be created because its folder does
        // not exist.
        QVERIFY(LogAttachmentSave(notice, true, m_dir.path() + "/no/such/folder/log.txt", "lost",
                                  "/s"));
    }
};

QTEST_MAIN(tst_SavedFilePath)
#include "tst_savedfilepath.moc"
