#pragma once

#include "RunCounts.h"
#include "RunReport.h"
#include "RunWindow.h"

// The batch run's window is the main window, with its status frame, or the
// command line's report.
class BatchRunWindow : public RunWindow {
public:
    virtual void ShowSubject(const QString& subject) = 0;
    virtual void ShowAttachmentName(const QString& fileName) = 0;

    // What the run has done so far, for a progress line and a summary; the
    // main window has its count line and needs none of them.
    virtual void MessageDone(const RunCounts&) {}
    virtual void AttachmentSaved(const QString& /*path*/, qint64 /*size*/) {}
    // bytes is the attachments' decoded size when CountsBytes; a deleted
    // attachment is not read to learn it otherwise.
    virtual void AttachmentsRemoved(int /*count*/, qint64 /*bytes*/) {}
    virtual bool CountsBytes() const { return false; }
    // Each attachment once its message's change is on disk, for a report
    // that other programs read; asked for only when ReportsAttachments.
    virtual bool ReportsAttachments() const { return false; }
    virtual void AttachmentTaken(const MessageReport&, const AttachmentReport&) {}
};
