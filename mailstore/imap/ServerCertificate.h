#pragma once

#include <libetpan/libetpan.h>

struct ImapAccount;

// Throws MailStoreError naming the host and the reason unless the
// certificates the server presented on stream are valid for the account's
// host and lead to a trusted authority. Called after the TLS handshake and
// before anything of the login is sent.
void VerifyServerCertificate(mailstream* stream, const ImapAccount& account);
