#pragma once

#include "SavedFilePath.h"

#include <QString>

class Attachment;

// Where an attachment is saved. A file under its name, or one of its " (n)"
// variants, whose whole content is the attachment's as saved is the copy an
// earlier run saved (a run killed, a message that could not be changed): it
// is taken as it stands and never written again.
struct SaveTarget {
    QString path;
    bool savedBefore = false;
};

// waiting: the paths this run has chosen but not yet written.
SaveTarget ChooseSaveTarget(const QString& folder, const QString& mailFolderPath,
                            const QString& subject, const Attachment& attachment,
                            const PathTaken& waiting, CopyNumbers* copies = nullptr);
