/*
 * Checks how EstablishInbox turns a FolderPathToOpen such as "Store/Archive/2020" into a folder of
 * a maildir store, reporting a miss through FolderNotFound and one message box. Each test fills a
 * FolderResolution, passes it with an opener callback, and then reads back OutlookNamespace,
 * TargetFolder and the stored InboxFolder setting. Message boxes go to a handler that records
 * their text, and settings land in a temporary config folder. The same resolution can be passed
 * twice, which shows what a second, failing call keeps from the first.
 */
#include "MaildirFixture.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/StoreOptions.h"
#include "shell/DesktopSeams.h"
#include "shell/EstablishInbox.h"
#include "shell/Settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class tst_EstablishInbox : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    // Store tree shared by every test; initTestCase gives it the store root and dot-named
    // subfolders such as .Archive.2020, which the rows reach as Store/Archive/2020.
    MaildirFixture m_store;
    // Texts of the message boxes shown so far; init empties it before each test and each data row.
    QStringList m_shown;

    // Builds a new opener on each call and captures the options by value, so the lambda stays
    // usable after this const method returns; the store takes the last part of its path, "Store",
    // as its name.
    NamespaceOpener Opener() const {
        const StoreOptions options{{m_store.root() + QStringLiteral("/Store")}};
        return [options] { return OpenNamespace(options); };
    }

    // Expected text for a path that does not resolve: the path stands alone between two CR-LF
    // pairs, and an empty path leaves an empty line there.
    static QString NotFoundText(const QString& path) {
        return "The Mail Folder on which you wish to operate ... \r\n\r\n" + path +
               "\r\n\r\n ... could not be found.  Please check your response.";
    }

private slots:
    void initTestCase() {
        // Set before any setting is read or written, since QSettings on Unix finds its file under
        // XDG_CONFIG_HOME.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            // The prefix marks any box shown without the information icon, so a comparison with a
            // plain NotFoundText also proves the icon.
            m_shown << (request.icon == MsgIcon::Information ? "" : "no icon: ") + request.text;
            return MsgAnswer::Ok;
        });
        m_store.addFolder("Store");
        m_store.addFolder("Store/.Projects");
        m_store.addFolder("Store/.Archive.2020");
    }

    void init() { m_shown.clear(); }

    // A row with an empty folder expects a miss. Only "Store/<folder>", with at most one trailing
    // slash, resolves; a leading slash, doubled slashes, another letter case, the store name
    // alone, an unknown store or a name below an existing folder all miss.
    void resolvesPaths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("inbox") << "Store/Inbox"
                               << "Inbox";
        QTest::newRow("nested") << "Store/Archive/2020"
                                << "2020";
        QTest::newRow("single name") << "Store"
                                     << "";
        QTest::newRow("empty path") << ""
                                    << "";
        QTest::newRow("leading slash") << "/Store/Inbox"
                                       << "";
        QTest::newRow("trailing slash, as a file path has") << "Store/Inbox/"
                                                            << "Inbox";
        QTest::newRow("two trailing slashes") << "Store/Inbox//"
                                              << "";
        QTest::newRow("double slash") << "Store//Inbox"
                                      << "";
        QTest::newRow("letter case") << "Store/inbox"
                                     << "";
        QTest::newRow("unknown store") << "Other/Inbox"
                                       << "";
        QTest::newRow("too deep") << "Store/Inbox/Nothing"
                                  << "";
    }

    void resolvesPaths() {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        // A known value written first shows whether the call replaces the setting: a hit stores
        // the path as given, trailing slash included, while a miss leaves "before".
        WriteSetting("InboxFolder", "before");
        FolderResolution resolution;
        resolution.FolderPathToOpen = path;
        EstablishInbox(resolution, Opener());

        // The namespace is set whether or not the folder is found.
        QVERIFY(resolution.OutlookNamespace);
        QCOMPARE(resolution.FolderNotFound, folder.isEmpty());
        if (folder.isEmpty()) {
            QCOMPARE(m_shown, QStringList{NotFoundText(path)});
            QVERIFY(!resolution.TargetFolder);
            QCOMPARE(ReadSetting("InboxFolder", ""), QString("before"));
        } else {
            QVERIFY(m_shown.isEmpty());
            QCOMPARE(resolution.TargetFolder->Name(), folder);
            QCOMPARE(ReadSetting("InboxFolder", ""), path);
        }
    }

    void aFolderRemovedSinceIsNotFoundAndTheOldTargetStays() {
        // Made here rather than in initTestCase because this test deletes it again.
        m_store.addFolder("Store/.Gone");
        FolderResolution resolution;
        resolution.FolderPathToOpen = "Store/Gone";
        EstablishInbox(resolution, Opener());
        QVERIFY(!resolution.FolderNotFound);
        // Kept to show that the failing second call leaves TargetFolder pointing at the earlier
        // folder object instead of clearing it.
        const auto found = resolution.TargetFolder;

        QVERIFY(QDir(m_store.root() + "/Store/.Gone").removeRecursively());
        EstablishInbox(resolution, Opener());
        QVERIFY(resolution.FolderNotFound);
        QCOMPARE(resolution.TargetFolder, found);
        QCOMPARE(m_shown, QStringList{NotFoundText("Store/Gone")});
    }

    // Two stores whose paths end alike (a/Mail, b/Mail) get names of their
    // own, by the order given; one that cannot be opened keeps its name, so a
    // path never slides onto another store.
    void storesOfOneNameStayApart_data() {
        QTest::addColumn<QStringList>("stores");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("subject");
        QTest::newRow("first") << QStringList{"a", "b", "c"} << "Mail/Inbox"
                               << "in a";
        QTest::newRow("second") << QStringList{"a", "b", "c"} << "Mail (2)/Inbox"
                                << "in b";
        QTest::newRow("third") << QStringList{"a", "b", "c"} << "Mail (3)/Inbox"
                               << "in c";
        // "gone" is a path that does not exist; it still takes the name Mail, so b stays "Mail
        // (2)" and "Mail/Inbox" misses instead of landing in b.
        QTest::newRow("second, first away") << QStringList{"gone", "b"} << "Mail (2)/Inbox"
                                            << "in b";
        QTest::newRow("first away") << QStringList{"gone", "b"} << "Mail/Inbox"
                                    << "";
        QTest::newRow("other store") << QStringList{"gone", "b"} << "Store/Inbox"
                                     << "";
    }

    void storesOfOneNameStayApart() {
        QFETCH(QStringList, stores);
        QFETCH(QString, path);
        QFETCH(QString, subject);
        MaildirFixture mail;
        // All three stores are made with one message each, subject "in " plus the store letter,
        // whether or not the row lists them.
        for (const QString store : {"a", "b", "c"})
            mail.addMessage(store + "/Mail", MessageText("in " + store, "body"));
        StoreOptions options;
        for (const QString& store : stores)
            options.maildirPaths << mail.root() + "/" + store + "/Mail";
        // Even a store that cannot be opened gets a name, one per given path.
        QCOMPARE(StoreNames(options).size(), stores.size());

        FolderResolution resolution;
        resolution.FolderPathToOpen = path;
        EstablishInbox(resolution, [options] { return OpenNamespace(options); });
        QCOMPARE(resolution.FolderNotFound, subject.isEmpty());
        if (!subject.isEmpty())
            QCOMPARE(resolution.TargetFolder->Items()->Item(1)->Subject(), subject);
    }

    void storeNames_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("names");
        // notes counts the renamed stores, one note each.
        QTest::addColumn<int>("notes");
        QTest::newRow("distinct") << QStringList{"/a/Mail", "/b/Work"}
                                  << QStringList{"Mail", "Work"} << 0;
        // A trailing slash and "./" do not change the name, so all three are Mail and the later
        // two get " (2)" and " (3)".
        QTest::newRow("alike") << QStringList{"/a/Mail", "/b/Mail/", "/c/./Mail"}
                               << QStringList{"Mail", "Mail (2)", "Mail (3)"} << 2;
        // The third store's own name is already taken by the renamed second, so it gets the suffix
        // added again: "Mail (2) (2)".
        QTest::newRow("a name like a renamed one")
            << QStringList{"/a/Mail", "/b/Mail", "/c/Mail (2)"}
            << QStringList{"Mail", "Mail (2)", "Mail (2) (2)"} << 2;
    }

    void storeNames() {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, names);
        QFETCH(int, notes);
        QCOMPARE(StoreNames(StoreOptions{paths}), names);
        const QStringList said = StoreNameNotes(StoreOptions{paths});
        QCOMPARE(said.size(), notes);
        // The first note names the second path and its new name in double quotes.
        if (notes > 0)
            QVERIFY2(said[0].contains(paths[1]) && said[0].contains("\"Mail (2)\""),
                     qPrintable(said[0]));
    }

    void aStoreThatCannotBeOpenedLeavesThePathLineEmpty() {
        FolderResolution resolution;
        resolution.FolderPathToOpen = "Store/Inbox";
        EstablishInbox(resolution, Opener());
        const auto opened = resolution.OutlookNamespace;

        // The throwing opener stands for a store that has gone away; the error must not escape
        // EstablishInbox, and the earlier namespace stays.
        EstablishInbox(resolution, []() -> std::shared_ptr<MailNamespace> {
            throw MailStoreError("the store has gone away");
        });
        QVERIFY(resolution.FolderNotFound);
        QCOMPARE(resolution.OutlookNamespace, opened);
        // The message carries an empty path line, although FolderPathToOpen still holds
        // "Store/Inbox".
        QCOMPARE(m_shown, QStringList{NotFoundText("")});
    }
};

QTEST_MAIN(tst_EstablishInbox)
#include "tst_establishinbox.moc"
