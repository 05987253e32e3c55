#pragma once

#include "mailstore/imap/ImapSession.h"

// Where the program finds an IMAP password when no --pass-cmd is given: the
// desktop keyring, for an account whose password the user asked to
// remember, else a dialog at start-up. Nothing else ever keeps it.
PasswordSource DesktopPasswordSource();
