#pragma once

#include "processing/ProgramTexts.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Until the project has its own site and sales address.
inline const QString WebPageLink = QStringLiteral("https://quillmere.example.org/");
inline const QString SalesMailLink = QStringLiteral("mailto:sales@quillmere.example.org");

enum class MsgIcon { None, Information };
enum class MsgButtons { Ok, YesNo };
enum class MsgAnswer { Ok, Yes, No };

struct MsgBoxRequest {
    QString text;
    MsgIcon icon;
    MsgButtons buttons;
};

// Every message of the program goes through MsgBox: modal, captioned AppTitle.
MsgAnswer MsgBox(const QString& text, MsgIcon icon = MsgIcon::Information,
                 MsgButtons buttons = MsgButtons::Ok);

struct FileDialogRequest {
    QString title;
    QString startFolder;
    QString filter;
    QString fileName;
};

// The file-open dialog: the chosen path, or nothing on Cancel.
std::optional<QString> ShowFileDialog(const FileDialogRequest& request);

// Asks the desktop to open a document, address or mailto: link.
bool ShellOpen(const QString& target);

// Opens the text through the desktop and says so when that fails; an empty
// text is ignored.
void OpenWithShell(const QString& target);

// The seams above, replaceable so that tests answer for the user. An empty
// function restores the real dialog.
using MsgBoxHandler = std::function<MsgAnswer(const MsgBoxRequest&)>;
using FileDialogHandler = std::function<std::optional<QString>(const FileDialogRequest&)>;
using ShellOpenHandler = std::function<bool(const QString&)>;
void SetMsgBoxHandler(MsgBoxHandler handler);
void SetFileDialogHandler(FileDialogHandler handler);
void SetShellOpenHandler(ShellOpenHandler handler);

// The window that message boxes and dialogs are modal to.
void SetDialogParent(QWidget* parent);
