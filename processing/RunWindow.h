#pragma once

#include "RunOptions.h"
#include "UserNotice.h"

#include <QString>

// What both runs need from the window they run in and from the main window's
// run options. The options are read again at every use, so a change the user
// makes while the run lets events run takes effect at its next use.
class RunWindow : public UserNotice {
public:
    // The count line, painted with the rest of the window.
    virtual void ShowCount(const QString& text) = 0;
    virtual void Repaint() = 0;
    virtual void LetEventsRun() = 0;

    // Whether the run is to go on: the user's cancel, or a signal.
    virtual bool ProcessingActive() const = 0;
    // Cheap enough to ask at every use.
    virtual RunOptions Options() const = 0;
};
