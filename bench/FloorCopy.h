#pragma once

#include <QString>

// The floor a durable rewrite of a folder cannot beat: every message file
// read once, written once under another folder and flushed to disk (one
// fsync per file, one per directory). Copies the Maildir folder at `from`
// (cur/, new/, tmp/) to `to`; returns false when a file cannot be copied.
bool CopyFolderDurably(const QString& from, const QString& to);

// The floor of saving attachments: `files` new files of `bytesEach` bytes
// written in folder (made first), each flushed to disk, then the folder once.
bool WriteFilesDurably(const QString& folder, int files, qint64 bytesEach);
