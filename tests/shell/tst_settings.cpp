/*
 * Tests the settings store and the history combo boxes built on it. ReadSetting and WriteSetting
 * keep texts in Quillmere.conf under XDG_CONFIG_HOME, in a [Main] group. A history list is stored
 * as each entry prefixed with its length in two digits, at most 50 entries, with entries of 100 or
 * more characters left out. Decoding stops at the first malformed piece and keeps the entries
 * before it. LoadHistoryList and SaveHistoryList move lists between a box and a setting, and
 * Shift+Delete removes an entry after a message box is answered. initTestCase routes every message
 * box to a handler that records its text and returns m_answer, and init clears both before each
 * test.
 */
#include "shell/ControlBuilder.h"
#include "shell/DesktopSeams.h"
#include "shell/HistoryList.h"
#include "shell/Settings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class tst_Settings : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    // Text of every message box shown during the current test, in order.
    QStringList m_asked;
    // Answer the handler gives to every message box; tests that need a refusal set it before
    // pressing keys.
    MsgAnswer m_answer = MsgAnswer::Yes;

    static QStringList Items(const QComboBox& box) {
        QStringList items;
        for (int i = 0; i < box.count(); ++i)
            items << box.itemText(i);
        return items;
    }

    // NoInsert keeps the box from adding typed text to its list by itself, so only the code under
    // test changes the items, and the edit text can differ from every entry.
    static void Fill(QComboBox& box, const QStringList& items, const QString& text) {
        box.setEditable(true);
        box.setInsertPolicy(QComboBox::NoInsert);
        box.addItems(items);
        box.setEditText(text);
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            m_asked << request.text;
            return m_answer;
        });
    }

    void init() {
        // Both the file and the settings are cleared, so no value written by an earlier test can
        // be read back.
        QFile::remove(m_config.path() + "/Quillmere/Quillmere.conf");
        QSettings(QStringLiteral("Quillmere"), QStringLiteral("Quillmere")).clear();
        m_asked.clear();
        m_answer = MsgAnswer::Yes;
    }

    void storesTextsInItsOwnFileUnderMain() {
        QCOMPARE(ReadSetting("LogSaves", "0"), QString("0"));
        // A comma inside a value must come back as one text, and an empty value must read back as
        // empty rather than as the default, unlike the unwritten LogSaves key above.
        WriteSetting("LogFile", "/tmp/log, with comma.txt");
        WriteSetting("Empty", "");
        QCOMPARE(ReadSetting("LogFile", "x"), QString("/tmp/log, with comma.txt"));
        QCOMPARE(ReadSetting("Empty", "default"), QString());

        QFile file(m_config.path() + "/Quillmere/Quillmere.conf");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.startsWith("[Main]"));
        QVERIFY(content.contains("Empty="));
    }

    // Worked examples: "/a/b/" has 5 characters, so it is stored as "05/a/b/"; a 100-character
    // entry is dropped, leaving "01a"; "/Müll/" counts 6 characters, not its UTF-8 byte length.
    void storedFormOfHistory_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QStringList{} << "";
        QTest::newRow("two") << QStringList{"/a/b/", "/Mail/x/"} << "05/a/b/08/Mail/x/";
        QTest::newRow("99 characters") << QStringList{QString(99, 'x')} << "99" + QString(99, 'x');
        QTest::newRow("100 characters are never stored")
            << QStringList{QString(100, 'y'), "a"} << "01a";
        QTest::newRow("non-ASCII counted in characters") << QStringList{"/Müll/"} << "06/Müll/";
    }

    // Decoding the stored form must give back every entry shorter than 100 characters, in order.
    void storedFormOfHistory() {
        QFETCH(QStringList, entries);
        QFETCH(QString, stored);
        QCOMPARE(EncodeHistory(entries), stored);
        QStringList readable;
        for (const QString& entry : entries) {
            if (entry.size() < 100)
                readable << entry;
        }
        QCOMPARE(DecodeHistory(stored), readable);
    }

    // Sixty entries are encoded, and only the first fifty survive the round trip.
    void onlyFiftyEntriesAreStored() {
        QStringList sixty;
        for (int i = 0; i < 60; ++i)
            sixty << QString("/folder/%1/").arg(i);
        QCOMPARE(DecodeHistory(EncodeHistory(sixty)), sixty.mid(0, 50));
    }

    // "01ax5bbbbb" reads "a", then stops at "x5"; "01a09short" needs 9 characters but only 5
    // remain; "02ab7" leaves one digit; a "00" length is skipped; "-1a" fails at once, giving
    // nothing.
    void badStoredValueKeepsEntriesBeforeIt_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("length not digits") << "01ax5bbbbb" << QStringList{"a"};
        QTest::newRow("length runs past the end") << "01a09short" << QStringList{"a"};
        QTest::newRow("one digit left") << "02ab7" << QStringList{"ab"};
        QTest::newRow("empty entry skipped") << "0002ab" << QStringList{"ab"};
        QTest::newRow("sign is no digit") << "-1a" << QStringList{};
    }

    void badStoredValueKeepsEntriesBeforeIt() {
        QFETCH(QString, stored);
        QFETCH(QStringList, entries);
        QCOMPARE(DecodeHistory(stored), entries);
    }

    // Loading fills the box in stored order, shows the first entry and emits activated exactly
    // once; a key never written leaves the box empty.
    void loadSelectsTheFirstEntry() {
        WriteSetting("SaveFolder", "05/a/b/03/c/");
        QComboBox box;
        box.setEditable(true);
        QSignalSpy chosen(&box, &QComboBox::activated);
        LoadHistoryList(&box, "SaveFolder");
        QCOMPARE(Items(box), (QStringList{"/a/b/", "/c/"}));
        QCOMPARE(box.currentText(), QString("/a/b/"));
        QCOMPARE(chosen.count(), 1);

        QComboBox never;
        never.setEditable(true);
        LoadHistoryList(&never, "NeverWritten");
        QCOMPARE(never.count(), 0);
        QCOMPARE(never.currentText(), QString());
    }

    void saveMovesTheTextToTheTop_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("after");
        const QStringList four{"a", "b", "c", "d"};
        QTest::newRow("new text") << four << "e" << QStringList{"e", "a", "b", "c", "d"};
        QTest::newRow("fourth entry moves up") << four << "d" << QStringList{"d", "a", "b", "c"};
        QTest::newRow("letter case makes a new entry")
            << QStringList{"/Mail/"} << "/mail/" << QStringList{"/mail/", "/Mail/"};
        QTest::newRow("empty text leaves the list") << four << "" << four;
        QTest::newRow("empty list and text") << QStringList{} << "" << QStringList{};
    }

    // The setting starts as "stale", so the final check shows the save wrote the new list even
    // when the list itself did not change.
    void saveMovesTheTextToTheTop() {
        QFETCH(QStringList, before);
        QFETCH(QString, text);
        QFETCH(QStringList, after);
        WriteSetting("FolderToManage", "stale");
        QComboBox box;
        Fill(box, before, text);
        SaveHistoryList(&box, "FolderToManage");
        QCOMPARE(Items(box), after);
        QCOMPARE(box.currentText(), text);
        // The stored value always equals the encoding of the resulting list, including an empty
        // string for an empty list.
        QCOMPARE(ReadSetting("FolderToManage", "missing"), EncodeHistory(after));
    }

    void shiftDeleteRemovesTheMatchingEntry_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<MsgAnswer>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("stored");
        const QStringList all{"/a/", "/b/", "/c/"};
        // Only Shift alone asks. "/B/" still asks but matches no entry, so letter case counts and
        // the setting stays untouched; Ctrl+Shift and no modifier never ask.
        QTest::newRow("yes removes and stores")
            << int(Qt::ShiftModifier) << "/b/" << MsgAnswer::Yes << true
            << QStringList{"/a/", "/c/"} << "03/a/03/c/";
        QTest::newRow("no keeps") << int(Qt::ShiftModifier) << "/b/" << MsgAnswer::No << true << all
                                  << "untouched";
        QTest::newRow("no matching entry stores nothing")
            << int(Qt::ShiftModifier) << "/B/" << MsgAnswer::Yes << true << all << "untouched";
        QTest::newRow("ctrl+shift is not the key")
            << int(Qt::ShiftModifier | Qt::ControlModifier) << "/b/" << MsgAnswer::Yes << false
            << all << "untouched";
        QTest::newRow("plain delete edits the text")
            << int(Qt::NoModifier) << "/b/" << MsgAnswer::Yes << false << all << "untouched";
    }

    void shiftDeleteRemovesTheMatchingEntry() {
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(MsgAnswer, answer);
        QFETCH(bool, asked);
        QFETCH(QStringList, left);
        QFETCH(QString, stored);
        WriteSetting("RandomFileFolderList", "untouched");
        m_answer = answer;
        QComboBox box;
        Fill(box, {"/a/", "/b/", "/c/"}, text);
        InstallHistoryDeletion(&box, "RandomFileFolderList");
        box.show();
        // With the cursor at the start, plain Delete removes the first character, so "/b/" becomes
        // "b/", as the last check expects.
        box.lineEdit()->setCursorPosition(0);
        QTest::keyClick(box.lineEdit(), Qt::Key_Delete, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_asked, asked ? QStringList{"Delete This Item?"} : QStringList{});
        QCOMPARE(Items(box), left);
        QCOMPARE(ReadSetting("RandomFileFolderList", "missing"), stored);
        if (modifiers == Qt::NoModifier)
            QCOMPARE(box.currentText(), text.mid(1));
    }

    void shiftDeleteInTheOpenListRemovesTheHighlightedEntry_data() {
        QTest::addColumn<MsgAnswer>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("stored");
        QTest::newRow("yes") << MsgAnswer::Yes << QStringList{"/a/", "/b/"} << "03/a/03/b/";
        QTest::newRow("no") << MsgAnswer::No << QStringList{"/a/", "/b/", "/c/"} << "untouched";
    }

    void shiftDeleteInTheOpenListRemovesTheHighlightedEntry() {
        QFETCH(MsgAnswer, answer);
        QFETCH(QStringList, left);
        QFETCH(QString, stored);
        WriteSetting("SaveFolder", "untouched");
        m_answer = answer;
        QWidget window;
        QComboBox* box = MakeHistoryBox(&window, "txtSaveFolder", "SaveFolder", 0, 0, 3000, 315);
        box->addItems({"/a/", "/b/", "/c/"});
        box->setEditText("/a/");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        // The highlighted row is "/c/" while the edit text is "/a/", so the removed entry must be
        // the highlighted one, not the one matching the text.
        box->view()->setCurrentIndex(box->model()->index(2, 0));
        QTest::keyClick(box->view(), Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(m_asked, QStringList{"Delete This Item?"});
        QCOMPARE(Items(*box), left);
        QCOMPARE(ReadSetting("SaveFolder", "missing"), stored);
        QCOMPARE(box->currentText(), QString("/a/"));
    }

    // A run works on the folder the box shows; the box must show exactly
    // what was typed, never an entry of its list that begins alike or
    // differs in letter case.
    void aHistoryBoxKeepsWhatIsTyped_data() {
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QString>("typed");
        QTest::newRow("beginning of an entry")
            << QStringList{"Sample/Inbox/Projects", "Sample/Archive"} << "Sample/Inbox";
        QTest::newRow("another letter case") << QStringList{"Sample/Inbox"} << "sample/inbox";
        QTest::newRow("new text") << QStringList{"Sample/Inbox"} << "Other/Inbox";
    }

    // Typing "Sample/Inbox" must not be completed to "Sample/Inbox/Projects", nor "sample/inbox"
    // turned into "Sample/Inbox", and pressing Return must neither change the text nor add it to
    // the list.
    void aHistoryBoxKeepsWhatIsTyped() {
        QFETCH(QStringList, history);
        QFETCH(QString, typed);
        QWidget window;
        QComboBox* box =
            MakeHistoryBox(&window, "txtFolderToManage", "FolderToManage", 0, 0, 3000, 315);
        box->addItems(history);
        box->setEditText(QString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setFocus();
        QTest::keyClicks(box->lineEdit(), typed);
        QCOMPARE(box->currentText(), typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(box->currentText(), typed);
        QCOMPARE(Items(*box), history);
    }
};

QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
