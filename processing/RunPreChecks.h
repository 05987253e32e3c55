#pragma once

#include <QString>

class MailFolder;
class MailNamespace;

// What is checked before a run is asked for: a refusal names the folder and
// the reason, and then nothing has changed. Empty when the run may go on.
QString MailFolderRefusal(const QString& folderPath, const MailFolder& folder);
QString SaveFolderRefusal(const QString& folderText, const MailNamespace& space);
// A save folder inside an open mail store, where the store would read the
// saved files as messages: names the store.
QString SaveFolderInStoreRefusal(const QString& folderText, const MailNamespace& space);
// The store whose files folderText lies among, as "Name (directory)"; empty
// when it lies outside every open store.
QString StoreHolding(const QString& folderText, const MailNamespace& space);
