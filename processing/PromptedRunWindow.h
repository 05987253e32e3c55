#pragma once

#include "RunWindow.h"
#include "mailstore/Attachment.h"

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

// The prompted run's window is the processor window, which shows the action
// dialog for each attachment.
class PromptedRunWindow : public RunWindow {
public:
    // The status line, after which the whole window is repainted.
    virtual void ShowStatus(const QString& text) = 0;
    virtual void CloseWindow() = 0;
    // Shows the action dialog modally and waits for the user's decision.
    virtual ActionChoice AskForAction(const AttachmentOffer& offer) = 0;

    virtual QString RandomFileFolderText() const = 0;
    virtual void SetRandomFileFolderText(const QString& folder) = 0;
};
