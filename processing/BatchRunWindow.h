#pragma once

#include "RunWindow.h"

// The batch run's window is the main window, with its status frame.
class BatchRunWindow : public RunWindow {
public:
    virtual void ShowSubject(const QString& subject) = 0;
    virtual void ShowAttachmentName(const QString& fileName) = 0;
    virtual qint16 ProcessingMode() const = 0;
};
