#pragma once

#include "ImapAccount.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

// A replacement whose old message may still be on the server while the new
// one is, or may be, there too.
struct PendingReplacement {
    QByteArray mailbox;
    uint32_t uidValidity = 0;
    uint32_t oldUid = 0;
    // The server confirmed the APPEND.
    bool appended = false;
    // Every message appended since has a UID of at least this.
    uint32_t uidNext = 1;
    // The appended bytes' MessageFingerprint.
    qint64 size = 0;
    QByteArray digest;
};

// Every replacement is kept on disk for the account from before its APPEND
// until its old message is gone, so that the next connection finishes one
// that a lost connection or a killed run left open, even in a later run of
// the program (a cron job that ended while the server was away). The file
// under the cache folder holds a mailbox name, UIDs and a fingerprint;
// never message text, never a password.
// One record for each mailbox of the account, so that runs on two folders of
// one account keep theirs apart.
void KeepPendingReplacement(const ImapAccount& account, const PendingReplacement& pending);
std::vector<PendingReplacement> KeptPendingReplacements(const ImapAccount& account);
void ForgetPendingReplacement(const ImapAccount& account, const QByteArray& mailbox);
