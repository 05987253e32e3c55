#pragma once

#include <QString>

// The program's title: the main window's caption and every message box's.
inline const QString AppTitle = QStringLiteral("Quillmere v2.10");
// Line breaks inside the texts the program tells the user.
inline const QString NewLine = QStringLiteral("\r\n");
