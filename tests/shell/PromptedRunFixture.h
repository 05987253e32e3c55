#pragma once

#include "MaildirFixture.h"
#include "mailstore/FolderCollection.h"
#include "mailstore/StoreOptions.h"
#include "shell/frmMain.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <memory>

// A started main window over a real Maildir store holding the folder
// Store/Work, set up as the dispatcher leaves it for an asking run: the
// folder path typed, the default folder given, the folder resolved.
class PromptedRunFixture {
public:
    explicit PromptedRunFixture(const QString& saveFolder) {
        m_store.addFolder(QStringLiteral("Store/Work"));
        const QString root = m_store.root() + QStringLiteral("/Store");
        window = std::make_unique<frmMain>([root] { return OpenNamespace(StoreOptions{{root}}); });
        if (!window->Form_Load())
            qFatal("the main window did not start");
        window->txtFolderToManage->setEditText(QStringLiteral("Store/Work"));
        window->txtSaveFolder->setEditText(saveFolder);
        window->Folder.TargetFolder = Work();
    }

    std::unique_ptr<frmMain> window;

    QString StoreRoot() const { return m_store.root() + QStringLiteral("/Store"); }

    // The message's received time is its file's time, when given.
    QString Deliver(const QString& subject, const QList<QPair<QString, QByteArray>>& attachments,
                    const QDateTime& received = QDateTime()) {
        return m_store.addMessage(
            QStringLiteral("Store/Work"),
            MessageText(subject, QStringLiteral("Body of ") + subject, attachments),
            QStringLiteral("S"), received);
    }

    // Attachment names of every message as the store now reads them.
    QList<QStringList> Contents() const {
        QList<QStringList> contents;
        const auto items = Work()->Items();
        for (int i = 1; i <= items->Count(); ++i) {
            const auto item = items->Item(i);
            QStringList names;
            for (int a = 1; a <= item->AttachmentCount(); ++a)
                names << item->AttachmentAt(a)->FileName();
            contents << names;
        }
        return contents;
    }

    std::shared_ptr<MailFolder> Work() const {
        const auto space = OpenNamespace(StoreOptions{{m_store.root() + QStringLiteral("/Store")}});
        return space->Folders()
            ->Item(QStringLiteral("Store"))
            ->Folders()
            ->Item(QStringLiteral("Work"));
    }

private:
    MaildirFixture m_store;
};

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
