#pragma once

#include "mailstore/Attachment.h"

#include <QDate>
#include <QString>
#include <memory>

// What the action dialog shows for one attachment.
struct AttachmentOffer {
    QString subject;
    QString senderLine;
    QString body;
    QString fileName;
    QString sizeText;
    // The attachment under work, which "Open The Attachment" copies out.
    std::shared_ptr<Attachment> attachment;
};

// The user's decision on one attachment: a cancel button, else the index of
// the accepted action button, -1 when the dialog was closed without one.
struct ActionChoice {
    bool ActionCancelled = false;
    qint16 ChosenAction = -1;
};

// What the prompted run needs from the window it runs in. Each value is read
// again at every use, so a change made while the run lets events run takes
// effect at the next use.
class PromptedRunWindow {
public:
    virtual ~PromptedRunWindow() = default;

    // The status line, after which the whole window is repainted.
    virtual void ShowStatus(const QString& text) = 0;
    // The count line, repainted on its own.
    virtual void ShowCount(const QString& text) = 0;
    virtual void Repaint() = 0;
    virtual void LetEventsRun() = 0;
    virtual void CloseWindow() = 0;
    // Shows the action dialog modally and waits for the user's decision.
    virtual ActionChoice AskForAction(const AttachmentOffer& offer) = 0;

    virtual bool ProcessingActive() const = 0;
    virtual bool DateRangeOn() const = 0;
    virtual QDate StartDate() const = 0;
    virtual QDate ThruDate() const = 0;
    virtual QString FolderToManageText() const = 0;
    virtual QString SaveFolderText() const = 0;
    virtual QString RandomFileFolderText() const = 0;
    virtual void SetRandomFileFolderText(const QString& folder) = 0;
    virtual bool LogSavesTicked() const = 0;
};
