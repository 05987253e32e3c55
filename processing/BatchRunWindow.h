#pragma once

#include <QDate>
#include <QString>

// What a run needs from the window it runs in. Each value is read again at
// every use, so a change the user makes while the run lets events run takes
// effect at the next message or attachment.
class BatchRunWindow {
public:
    virtual ~BatchRunWindow() = default;

    virtual void ShowCount(const QString& text) = 0;
    virtual void ShowSubject(const QString& subject) = 0;
    virtual void ShowAttachmentName(const QString& fileName) = 0;
    virtual void Repaint() = 0;
    virtual void LetEventsRun() = 0;

    virtual bool ProcessingActive() const = 0;
    virtual qint16 ProcessingMode() const = 0;
    virtual bool DateRangeOn() const = 0;
    virtual QDate StartDate() const = 0;
    virtual QDate ThruDate() const = 0;
    virtual QString SaveFolderText() const = 0;
    virtual QString FolderToManageText() const = 0;
    virtual bool LogSavesTicked() const = 0;
};
