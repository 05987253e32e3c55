#pragma once

#include <QString>

class QWidget;

// The help file: under share/quillmere of an installed tree, or beside the
// program in the build tree.
QString HelpFilePath();

// Opens the help through the desktop; where the desktop has no program for
// it, shows it in a window of the program, so that F1 never does nothing.
void ShowHelp(QWidget* owner);
