#pragma once

#include "UserNotice.h"

#include <QDate>
#include <QString>

// What both runs need from the window they run in and from the main window's
// run options. Each value is read again at every use, so a change the user
// makes while the run lets events run takes effect at its next use.
class RunWindow : public UserNotice {
public:
    // The count line, painted with the rest of the window.
    virtual void ShowCount(const QString& text) = 0;
    virtual void Repaint() = 0;
    virtual void LetEventsRun() = 0;

    virtual bool ProcessingActive() const = 0;
    virtual bool DateRangeOn() const = 0;
    virtual QDate StartDate() const = 0;
    virtual QDate ThruDate() const = 0;
    virtual QString FolderToManageText() const = 0;
    virtual QString SaveFolderText() const = 0;
    virtual bool LogSavesTicked() const = 0;
    // The file chosen for the save log, empty when none was chosen.
    virtual QString LogFile() const = 0;
};
