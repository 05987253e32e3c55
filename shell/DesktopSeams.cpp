#include "DesktopSeams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

namespace {

MsgBoxHandler msgBoxHandler;
FileDialogHandler fileDialogHandler;
ShellOpenHandler shellOpenHandler;
QPointer<QWidget> dialogParent;

// Before the main window is shown a box over it would be placed against a
// window that is nowhere yet, and would make the window system fix the
// window's place early; such a box stands alone, centred on the screen.
QWidget* ShownDialogParent() {
    return dialogParent && dialogParent->isVisible() ? dialogParent.data() : nullptr;
}

MsgAnswer RealMsgBox(const MsgBoxRequest& request) {
    QMessageBox box(
        request.icon == MsgIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
        AppTitle, request.text,
        request.buttons == MsgButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
        ShownDialogParent());
    const int answer = box.exec();
    if (request.buttons == MsgButtons::Ok)
        return MsgAnswer::Ok;
    return answer == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

std::optional<QString> RealFileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(ShownDialogParent(), request.title, request.startFolder, request.filter);
    // GTK's own dialog, which a GTK desktop would put here, has no file-name
    // field: the preset name could not be confirmed, nor a folder without
    // files chosen.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool RealShellOpen(const QString& target) {
    const QUrl url = target.contains(QLatin1String("://")) || target.startsWith("mailto:")
                         ? QUrl(target)
                         : QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    return QDesktopServices::openUrl(url);
}

} // namespace

MsgAnswer MsgBox(const QString& text, MsgIcon icon, MsgButtons buttons) {
    const MsgBoxRequest request{text, icon, buttons};
    return msgBoxHandler ? msgBoxHandler(request) : RealMsgBox(request);
}

std::optional<QString> ShowFileDialog(const FileDialogRequest& request) {
    return fileDialogHandler ? fileDialogHandler(request) : RealFileDialog(request);
}

bool ShellOpen(const QString& target) {
    return shellOpenHandler ? shellOpenHandler(target) : RealShellOpen(target);
}

void OpenWithShell(const QString& target) {
    if (target.isEmpty())
        return;
    QApplication::processEvents();
    if (!ShellOpen(target))
        MsgBox(QStringLiteral("Initiation of a Browser Failed!  ... "));
}

void SetMsgBoxHandler(MsgBoxHandler handler) {
    msgBoxHandler = std::move(handler);
}

void SetFileDialogHandler(FileDialogHandler handler) {
    fileDialogHandler = std::move(handler);
}

void SetShellOpenHandler(ShellOpenHandler handler) {
    shellOpenHandler = std::move(handler);
}

void SetDialogParent(QWidget* parent) {
    dialogParent = parent;
}
