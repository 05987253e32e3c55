#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// A combo box's drop-down remembers the texts used in it, most recent first,
// stored as one setting: for each of the first 50 entries its length in two
// digits, then the entry ("05/a/b/" for "/a/b/").

inline constexpr int StoredHistoryEntries = 50;

QString EncodeHistory(const QStringList& entries);
// Entries up to the first field that does not parse.
QStringList DecodeHistory(const QString& stored);

// Appends the stored entries to the box's list and selects the first one.
void LoadHistoryList(QComboBox* box, const QString& key);
// Puts the box's text at the top of its list and stores the list.
void SaveHistoryList(QComboBox* box, const QString& key);
// Shift+Delete in the box asks, then removes the entry equal to its text (in
// the open drop-down: the highlighted entry) and stores the shortened list.
void InstallHistoryDeletion(QComboBox* box, const QString& key);
