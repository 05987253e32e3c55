#pragma once

#include <QString>

// Runs command through the shell and returns the first line of its standard
// output, the way `pass show mail/example` or `secret-tool lookup ...` hand
// out a password. Throws MailStoreError saying how the command failed; what
// it printed is never repeated.
QString RunPasswordCommand(const QString& command);
