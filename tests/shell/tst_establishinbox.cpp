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
    MaildirFixture m_store;
    QStringList m_shown;

    NamespaceOpener Opener() const {
        const StoreOptions options{{m_store.root() + QStringLiteral("/Store")}};
        return [options] { return OpenNamespace(options); };
    }

    static QString NotFoundText(const QString& path) {
        return "The Outlook Folder on which you wish to operate ... \r\n\r\n" + path +
               "\r\n\r\n ... could not be found.  Please check your response.";
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            m_shown << (request.icon == MsgIcon::Information ? "" : "no icon: ") + request.text;
            return MsgAnswer::Ok;
        });
        m_store.addFolder("Store");
        m_store.addFolder("Store/.Projects");
        m_store.addFolder("Store/.Archive.2020");
    }

    void init() { m_shown.clear(); }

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
        QTest::newRow("trailing slash") << "Store/Inbox/"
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
        WriteSetting("InboxFolder", "before");
        FolderResolution resolution;
        resolution.FolderPathToOpen = path;
        EstablishInbox(resolution, Opener());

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
        m_store.addFolder("Store/.Gone");
        FolderResolution resolution;
        resolution.FolderPathToOpen = "Store/Gone";
        EstablishInbox(resolution, Opener());
        QVERIFY(!resolution.FolderNotFound);
        const auto found = resolution.TargetFolder;

        QVERIFY(QDir(m_store.root() + "/Store/.Gone").removeRecursively());
        EstablishInbox(resolution, Opener());
        QVERIFY(resolution.FolderNotFound);
        QCOMPARE(resolution.TargetFolder, found);
        QCOMPARE(m_shown, QStringList{NotFoundText("Store/Gone")});
    }

    void aStoreThatCannotBeOpenedLeavesThePathLineEmpty() {
        FolderResolution resolution;
        resolution.FolderPathToOpen = "Store/Inbox";
        EstablishInbox(resolution, Opener());
        const auto opened = resolution.OutlookNamespace;

        EstablishInbox(resolution, []() -> std::shared_ptr<MailNamespace> {
            throw MailStoreError("the store has gone away");
        });
        QVERIFY(resolution.FolderNotFound);
        QCOMPARE(resolution.OutlookNamespace, opened);
        QCOMPARE(m_shown, QStringList{NotFoundText("")});
    }
};

QTEST_MAIN(tst_EstablishInbox)
#include "tst_establishinbox.moc"
