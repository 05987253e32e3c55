#pragma once

#include "AttachmentFilters.h"

#include <QDate>
#include <QString>

// How a run treats the attachments it takes. The numbers are the main
// window's method numbers, which its settings keep.
enum class RunMethod : qint16 { DeleteAll = 0, SaveAll = 1, AskEach = 2 };

// What the one who starts a run (the main window or a command) tells it.
// The main window builds it from its controls at every use, so a run reads
// the folder texts, the dates and the log again each time; the method and
// the filters hold for the whole run.
struct RunOptions {
    RunMethod method = RunMethod::SaveAll;
    // The mail folder path as the user gave it, which saved names carry.
    QString folder;
    // The folder and every folder below it, each named by its own path.
    bool withSubfolders = false;
    // Messages received on local days from start through thru, when on.
    bool dateRangeOn = false;
    QDate start;
    QDate thru;
    AttachmentFilters filters;
    QString saveFolder;
    // Each removed attachment leaves a note in its message's place for it.
    bool leaveNote = false;
    // Saves are logged; an empty file is one the user is still to choose.
    bool logSaves = false;
    QString logFile;
};
