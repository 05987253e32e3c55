#pragma once

#include "ImapSession.h"

#include <QString>

// The desktop keyring (through QtKeychain) as the one place an IMAP password
// is remembered, under the account's name, and only when the user asked.

// The remembered password; empty when there is none or no keyring answers.
QString RememberedPassword(const ImapAccount& account);
// Keeps the password in the keyring, never in a file in the clear. Returns
// why the keyring would not take it, or nothing.
QString RememberPassword(const ImapAccount& account, const QString& password);
// A password source that takes the remembered password, else asks.
PasswordSource RememberedElse(PasswordSource ask);
