#include "TrayIcon.h"

#include <QIcon>

namespace {

std::function<bool()> availabilityCheck;

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
    connect(&m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    emit Clicked();
            });
}

bool TrayIcon::Available() {
    return availabilityCheck ? availabilityCheck() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::SetAvailabilityCheck(std::function<bool()> check) {
    availabilityCheck = std::move(check);
}

void TrayIcon::SetShown(bool shown) {
    m_shown = shown;
    ShowInTray();
}

void TrayIcon::SetTipText(const QString& text) {
    m_tipText = text;
    m_icon.setToolTip(text);
}

void TrayIcon::SetPicture(const QPixmap& picture) {
    m_picture = picture;
    m_icon.setIcon(QIcon(picture));
    ShowInTray();
}

void TrayIcon::ShowInTray() {
    // Without a notification area, or without a picture to put there, the
    // system icon would only warn; the flag alone is kept.
    m_icon.setVisible(m_shown && !m_picture.isNull() && QSystemTrayIcon::isSystemTrayAvailable());
}
