#pragma once

#include "mailstore/imap/ImapSession.h"

// Where a command finds an IMAP password when no --pass-cmd is given: the
// desktop keyring, when the password was remembered in the window, else a
// question on the terminal with echo off. Without a terminal (cron) the
// account cannot be opened, and the error says to use --pass-cmd.
PasswordSource CommandLinePasswordSource();
