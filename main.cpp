#include "mailstore/StoreOptions.h"
#include "shell/DesktopSeams.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QFontDatabase>
#include <cstdio>

namespace {

// Without a display Qt would abort with a message about platform plugins
// that tells the user nothing.
bool DisplayAvailable() {
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
    if (!DisplayAvailable()) {
        std::fputs("quillmere: no display found (DISPLAY is not set); run it on a desktop or "
                   "under xvfb-run\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    // The windows are laid out in fixed places for a narrow 8-point interface
    // font; where Tahoma is missing, a condensed face keeps the captions whole.
    // fontconfig answers every family with some face, so ask whether Tahoma
    // itself is there.
    const QString tahoma = QStringLiteral("Tahoma");
    QFont interfaceFont(QFontDatabase::hasFamily(tahoma) ? tahoma : QStringLiteral("DejaVu Sans"));
    if (interfaceFont.family() != tahoma)
        interfaceFont.setStretch(QFont::Condensed);
    interfaceFont.setPointSizeF(8.25);
    QApplication::setFont(interfaceFont);
    const StoreOptions options = StoreOptionsFromArguments(QApplication::arguments());
    frmMain window([options] { return OpenNamespace(options); });
    SetDialogParent(&window);
    if (!window.Form_Load())
        return 1;
    window.show();
    return QApplication::exec();
}
