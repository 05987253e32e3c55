#pragma once

#include <QString>

// The per-user settings store: text values under the group "Main" of
// Quillmere/Quillmere.conf in the user's configuration folder.

// The stored text, or fallback when the key was never written. An empty
// stored value reads back as empty.
QString ReadSetting(const QString& key, const QString& fallback);
// Takes effect at once and reaches the disk before the call returns.
void WriteSetting(const QString& key, const QString& value);
