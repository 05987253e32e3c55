/*
 * Checks which attachments each kind of run takes under the attachment filters, and how sizes and
 * ages are read and compared. A Maildir fixture holds a Store/Work folder whose messages are built
 * as MIME text with base64 parts. Each check reads the folder afresh from disk through Work(),
 * runs save-all, the dry-run planner, the asking walk or delete-all with filters set in the run
 * options, and compares the attachments saved, offered or left. Other checks cover calendar
 * arithmetic for relative ages, the inclusive day bounds that Selection applies, the decoded size
 * counted from encoded text, and the parsing of size text.
 */
#include "MaildirFixture.h"
#include "QuietRunWindow.h"
#include "mailstore/FolderCollection.h"
#include "mailstore/MailNamespace.h"
#include "mailstore/StoreOptions.h"
#include "processing/PlanAllAttachments.h"
#include "processing/ProcessAllAttachments.h"
#include "processing/PromptForEachAttachment.h"
#include "processing/Selection.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One attachment to build: its file name, its MIME type and its size in bytes before encoding.
struct Part {
    QString name;
    QByteArray type;
    qsizetype size;
};

// A message whose attachments have the given types and decoded sizes, all
// base64, so that every padding a size can have is read.
QByteArray MessageWith(const QString& subject, const QByteArray& from, const QList<Part>& parts) {
    QByteArray text = "From: " + from + "\r\nTo: me@example.org\r\nSubject: " + subject.toUtf8() +
                      "\r\nMIME-Version: 1.0\r\n"
                      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                      "--b\r\nContent-Type: text/plain\r\n\r\nBody\r\n";
    for (const Part& part : parts) {
        text += "--b\r\nContent-Type: " + part.type + "; name=\"" + part.name.toUtf8() +
                "\"\r\nContent-Disposition: attachment; filename=\"" + part.name.toUtf8() +
                "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        // The content is size copies of 'x', so size mod 3 decides the padding. 1023 bytes encode
        // to 1364 characters with no padding, 1024 bytes to 1368 characters ending in two '=', and
        // 1025 bytes to 1368 characters ending in one.
        const QByteArray encoded = QByteArray(part.size, 'x').toBase64();
        // The encoded text is split into lines of at most 76 characters, each ending in CRLF.
        for (qsizetype at = 0; at < encoded.size(); at += 76)
            text += encoded.mid(at, 76) + "\r\n";
    }
    // The closing boundary ends the multipart body after the last part.
    return text + "--b--\r\n";
}

// Taken once when the program starts, and messages are dated relative to it. Their ages of 100 and
// 10 days fall well clear of the 30-day, one-month and three-month bounds the rows use.
const QDateTime Now = QDateTime::currentDateTime();

// Starts from default filters and lets the lambda set only the fields a row needs.
AttachmentFilters Filters(const std::function<void(AttachmentFilters&)>& set) {
    AttachmentFilters filters;
    set(filters);
    return filters;
}

// Names of the attachments a walk reported, sorted.
QStringList Sorted(QStringList names) {
    names.sort();
    return names;
}

// Answers every offer with "skip" and keeps what it was offered.
class SkippingWindow : public PromptedRunWindow {
public:
    // Returned by copy from Options(), so a check sets it before it starts the walk.
    RunOptions options;
    QStringList offered;

    void ShowCount(const QString&) override {}
    void Repaint() override {}
    void LetEventsRun() override {}
    // Reports the run as active on every query.
    bool ProcessingActive() const override { return true; }
    RunOptions Options() const override { return options; }
    void Tell(const QString&) override {}
    void ShowStatus(const QString&) override {}
    void CloseWindow() override {}
    // Records the offered file name before answering; the choice keeps its defaults except
    // ChosenAction.
    ActionChoice AskForAction(const AttachmentOffer& offer) override {
        offered << offer.fileName;
        ActionChoice choice;
        choice.ChosenAction = 3;
        return choice;
    }
    QString RandomFileFolderText() const override { return {}; }
    void SetRandomFileFolderText(const QString&) override {}
};

} // namespace

class tst_Selection : public QObject {
    Q_OBJECT

    std::unique_ptr<MaildirFixture> m_store;

    std::shared_ptr<MailFolder> Work() const {
        // Opens a new namespace on each call, so every read sees what is on disk after the
        // previous run.
        const auto space = OpenNamespace(StoreOptions{{m_store->root() + "/Store"}});
        return space->Folders()->Item("Store")->Folders()->Item("Work");
    }

    // The names of the attachments still in the folder's messages, sorted.
    QStringList AttachmentsLeft() const {
        QStringList left;
        const auto items = Work()->Items();
        for (int i = 1; i <= items->Count(); ++i) {
            const auto item = items->Item(i);
            for (int a = 1; a <= item->AttachmentCount(); ++a)
                left << item->AttachmentAt(a)->FileName();
        }
        return Sorted(left);
    }

    // Two senders, sizes on both sides of 1 KB, types by glob and by
    // extension, one message old and one recent.
    void DeliverMixedFolder() {
        // Replaces any store left by an earlier row, so each row starts from the same five
        // attachments.
        m_store = std::make_unique<MaildirFixture>();
        m_store->addFolder("Store/Work");
        // The old message holds 2048, 1023 and 10 bytes and the new one holds 1024 and 1025, so a
        // bound at 1024 falls between neighbouring sizes.
        m_store->addMessage("Store/Work",
                            MessageWith("Old", "Ann <ann@example.org>",
                                        {{"report.pdf", "application/pdf", 2048},
                                         {"photo.JPG", "image/jpeg", 1023},
                                         {"invite.ics", "text/calendar", 10}}),
                            "S", Now.addDays(-100));
        m_store->addMessage(
            "Store/Work",
            MessageWith("New", "Bob <bob@other.net>",
                        {{"data.zip", "application/zip", 1024}, {"notes.txt", "text/plain", 1025}}),
            "S", Now.addDays(-10));
    }

private slots:
    // Every filter through the save-all walk: exactly the attachments that
    // pass are saved and leave their messages; the others stay.
    void saveAllTakesWhatTheFiltersPass_data() {
        QTest::addColumn<AttachmentFilters>("filters");
        QTest::addColumn<QStringList>("taken");
        const QStringList all{"data.zip", "invite.ics", "notes.txt", "photo.JPG", "report.pdf"};
        QTest::newRow("none") << AttachmentFilters() << all;
        // largerThan admits a size equal to its bound: 1024 passes and 1023 does not, which leaves
        // data.zip, notes.txt and report.pdf.
        QTest::newRow("at least 1 KB, 1023 bytes out, 1024 in")
            << Filters([](auto& f) { f.largerThan = 1024; })
            << QStringList{"data.zip", "notes.txt", "report.pdf"};
        QTest::newRow("MIME globs") << Filters([](auto& f) {
            f.types = {"application/pdf", "image/*"};
        }) << QStringList{"photo.JPG", "report.pdf"};
        QTest::newRow("type case")
            << Filters([](auto& f) { f.types = {"IMAGE/*"}; }) << QStringList{"photo.JPG"};
        QTest::newRow("extension, case")
            << Filters([](auto& f) { f.types = {".jpg"}; }) << QStringList{"photo.JPG"};
        // An entry with a leading dot is matched only against the file name's extension, so .jpeg
        // misses photo.JPG even though its type is image/jpeg.
        QTest::newRow("extension is no MIME type") << Filters([](auto& f) {
            f.types = {".zip", ".jpeg"};
        }) << QStringList{"data.zip"};
        QTest::newRow("kept type")
            << Filters([](auto& f) { f.keepTypes = {"text/calendar"}; })
            << QStringList{"data.zip", "notes.txt", "photo.JPG", "report.pdf"};
        QTest::newRow("type less a kept extension") << Filters([](auto& f) {
            f.types = {"text/*"};
            f.keepTypes = {".txt"};
        }) << QStringList{"invite.ics"};
        QTest::newRow("name glob, case")
            << Filters([](auto& f) { f.name = "*.PDF"; }) << QStringList{"report.pdf"};
        // A sender with no wildcards matches as a case-insensitive part of the address, so it
        // picks Ann's message.
        QTest::newRow("sender part") << Filters([](auto& f) { f.sender = "@EXAMPLE.org"; })
                                     << QStringList{"invite.ics", "photo.JPG", "report.pdf"};
        QTest::newRow("sender glob") << Filters([](auto& f) { f.sender = "bob@*.net"; })
                                     << QStringList{"data.zip", "notes.txt"};
        QTest::newRow("sender glob is whole")
            << Filters([](auto& f) { f.sender = "bob@*.n"; }) << QStringList{};
        QTest::newRow("older than") << Filters([](auto& f) {
            f.olderThan = Age{30, 'd'};
        }) << QStringList{"invite.ics", "photo.JPG", "report.pdf"};
        QTest::newRow("newer than") << Filters([](auto& f) {
            f.newerThan = Age{1, 'm'};
        }) << QStringList{"data.zip", "notes.txt"};
        // report.pdf is the only file that passes all three filters. data.zip passes the 1024
        // bound and is an application type, but its message is only 10 days old.
        QTest::newRow("all at once") << Filters([](auto& f) {
            f.largerThan = 1024;
            f.olderThan = Age{3, 'm'};
            f.types = {"application/*"};
        }) << QStringList{"report.pdf"};
    }
    void saveAllTakesWhatTheFiltersPass() {
        QFETCH(AttachmentFilters, filters);
        QFETCH(QStringList, taken);
        DeliverMixedFolder();
        QTemporaryDir saved;
        QuietRunWindow window;
        window.options.saveFolder = saved.path();
        window.options.filters = filters;
        ProcessAllAttachments(window, Work());
        QCOMPARE(window.told, QStringList());

        QStringList savedNames;
        for (const QString& file : QDir(saved.path()).entryList(QDir::Files))
            savedNames << file.section(QStringLiteral("A)"), -1);
        QCOMPARE(Sorted(savedNames), taken);
        const QStringList left = AttachmentsLeft();
        // Five attachments were delivered, so each must be either saved or still present, never
        // both.
        QCOMPARE(left.size() + taken.size(), 5);
        for (const QString& name : taken)
            QVERIFY2(!left.contains(name), qPrintable(name));
    }

    // The dry run, the asking method and delete-all take the same
    // attachments as save-all for the same filters.
    void everyWalkTakesTheSameAttachments() {
        const AttachmentFilters filters = Filters([](auto& f) {
            f.types = {"application/*", ".jpg"};
            f.keepTypes = {"application/zip"};
        });
        const QStringList taken{"photo.JPG", "report.pdf"};

        DeliverMixedFolder();
        QuietRunWindow planning;
        planning.options.filters = filters;
        planning.options.saveFolder = QDir::tempPath();
        QStringList planned;
        const RunCounts counts =
            PlanAllAttachments(planning, Work(), [&planned](const PlannedStep& step) {
                planned << step.attachment.fileName;
            });
        QCOMPARE(Sorted(planned), taken);
        // Both attachments taken are in the old message, so only one message changes.
        QCOMPARE(counts.changed, 1);

        SkippingWindow asking;
        asking.options.method = RunMethod::AskEach;
        asking.options.folder = QStringLiteral("Store/Work");
        asking.options.filters = filters;
        PromptForEachAttachment(asking, Work());
        QCOMPARE(Sorted(asking.offered), taken);

        QuietRunWindow deleting;
        deleting.options.method = RunMethod::DeleteAll;
        deleting.options.filters = filters;
        ProcessAllAttachments(deleting, Work());
        const QStringList left = AttachmentsLeft();
        // The asking and planning walks have removed nothing, so delete-all removes exactly the
        // two attachments that pass.
        QCOMPARE(left, (QStringList{"data.zip", "invite.ics", "notes.txt"}));
    }

    // A relative age names a calendar day counted back from the day the
    // run starts; a month or year without that day ends at its last day.
    void agesCountCalendarDays_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QDate>("bound");
        // Each row gives the run's day, an age text and the day that age reaches. 6m back from 31
        // August gives 28 February because February has no 31st. 1y back from the leap day gives
        // 28 February of the year before.
        QTest::newRow("days across a month end") << QDate(2026, 3, 1) << "1d" << QDate(2026, 2, 28);
        QTest::newRow("months to a shorter month")
            << QDate(2026, 8, 31) << "6m" << QDate(2026, 2, 28);
        QTest::newRow("months across a year") << QDate(2026, 1, 15) << "2m" << QDate(2025, 11, 15);
        QTest::newRow("years from a leap day") << QDate(2028, 2, 29) << "1y" << QDate(2027, 2, 28);
        QTest::newRow("days across a clock change")
            << QDate(2026, 3, 30) << "2d" << QDate(2026, 3, 28);
    }
    void agesCountCalendarDays() {
        QFETCH(QDate, today);
        QFETCH(QString, age);
        QFETCH(QDate, bound);
        const std::optional<Age> parsed = AgeFromText(age);
        QVERIFY(parsed);
        QCOMPARE(parsed->Before(today), bound);
    }

    // Both bounds hold their own day, to its last second in local time.
    void ageBoundsAreInclusiveLocalDays() {
        m_store = std::make_unique<MaildirFixture>();
        m_store->addFolder("Store/Work");
        const QDate today = QDate::currentDate();
        const QDate bound = today.addMonths(-6);
        // One message at the last second of the bound day and one at the first second of the next
        // day pin the edge to the second.
        for (const auto& [subject, time] :
             {std::pair{"On the bound", QDateTime(bound, QTime(23, 59, 59))},
              std::pair{"Day after", QDateTime(bound.addDays(1), QTime(0, 0, 0))}})
            m_store->addMessage("Store/Work", MessageWith(subject, "a@b.c", {{"x.bin", "a/b", 5}}),
                                "S", time);
        const auto olderThan = [&](const QString& age) {
            RunOptions options;
            options.filters.olderThan = AgeFromText(age);
            // Selection reads the options through the callback and counts ages back from the day
            // it is given.
            const Selection selection([options] { return options; }, today);
            QStringList admitted;
            const auto items = Work()->Items();
            for (int i = 1; i <= items->Count(); ++i) {
                if (selection.Admits(*items->Item(i)))
                    admitted << items->Item(i)->Subject();
            }
            return admitted;
        };
        // 6m admits the message on the bound but not the one a second later; 7m moves the bound a
        // month back and admits neither.
        QCOMPARE(olderThan("6m"), QStringList{"On the bound"});
        QCOMPARE(olderThan("7m"), QStringList());
    }

    // The size a filter compares is counted from the encoded text; it is the
    // decoded size whatever padding the text ends with.
    void decodedSizeIsCountedFromTheEncodedText() {
        m_store = std::make_unique<MaildirFixture>();
        m_store->addFolder("Store/Work");
        // Sizes 0 to 4 cover every padding case, an empty part included, and 1023 to 1025 sit on
        // the 1 KB line.
        const QList<qsizetype> sizes{0, 1, 2, 3, 4, 1023, 1024, 1025, 100000};
        QList<Part> parts;
        for (qsizetype size : sizes)
            parts << Part{QStringLiteral("%1.bin").arg(size), "application/octet-stream", size};
        m_store->addMessage("Store/Work", MessageWith("Sizes", "a@b.c", parts));
        const auto item = Work()->Items()->Item(1);
        QCOMPARE(item->AttachmentCount(), sizes.size());
        for (int a = 1; a <= item->AttachmentCount(); ++a)
            QCOMPARE(item->AttachmentAt(a)->Size(), qint64(sizes[a - 1]));
    }

    void sizesAndAgesAreReadAsWritten_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("bytes");
        // k, M and G are powers of 1024, and -1 marks the rows where SizeFromText gives no value.
        QTest::newRow("bytes") << "1500" << qint64(1500);
        QTest::newRow("k") << "500k" << qint64(500 * 1024);
        QTest::newRow("M") << "1M" << qint64(1024 * 1024);
        QTest::newRow("G") << "2G" << qint64(2) * 1024 * 1024 * 1024;
        QTest::newRow("no number") << "M" << qint64(-1);
        QTest::newRow("unknown unit") << "5T" << qint64(-1);
        QTest::newRow("negative") << "-5k" << qint64(-1);
        // 999999999999 G is about 1.07e21 bytes, which is past the largest qint64 of about
        // 9.22e18.
        QTest::newRow("beyond what a size counts") << "999999999999G" << qint64(-1);
    }
    void sizesAndAgesAreReadAsWritten() {
        QFETCH(QString, text);
        QFETCH(qint64, bytes);
        QCOMPARE(SizeFromText(text).value_or(-1), bytes);
    }
};

QTEST_GUILESS_MAIN(tst_Selection)
#include "tst_selection.moc"
