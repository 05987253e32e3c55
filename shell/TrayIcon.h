#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>

// The program's icon in the notification area. It keeps its shown flag, tip
// and picture also on a desktop without a notification area, where nothing
// appears and nothing is clicked.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    explicit TrayIcon(QObject* parent = nullptr);

    // Whether the desktop has a notification area to send a window to.
    static bool Available();
    // Tests answer for the desktop; an empty function asks it again.
    static void SetAvailabilityCheck(std::function<bool()> check);

    bool Shown() const { return m_shown; }
    void SetShown(bool shown);
    QString TipText() const { return m_tipText; }
    void SetTipText(const QString& text);
    QPixmap Picture() const { return m_picture; }
    void SetPicture(const QPixmap& picture);

signals:
    void Clicked();

private:
    void ShowInTray();

    QSystemTrayIcon m_icon;
    bool m_shown = false;
    QString m_tipText;
    QPixmap m_picture;
};
