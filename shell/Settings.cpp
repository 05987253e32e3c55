/*
 * Reads and writes text settings through QSettings, with each key placed under the Main group of
 * one organisation and application store.
 */
#include "Settings.h"

#include <QSettings>
#include <QStringList>

namespace {

QString KeyInMain(const QString& key) {
    return QStringLiteral("Main/") + key;
}

QSettings Store() {
    return QSettings(QStringLiteral("Quillmere"), QStringLiteral("Quillmere"));
}

} // namespace

QString ReadSetting(const QString& key, const QString& fallback) {
    const QSettings store = Store();
    const QVariant value = store.value(KeyInMain(key));
    // A key that was never written gives an invalid value, and so the fallback.
    if (!value.isValid())
        return fallback;
    // A hand-edited value with a bare comma reads back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void WriteSetting(const QString& key, const QString& value) {
    QSettings store = Store();
    store.setValue(KeyInMain(key), value);
    store.sync();
}
