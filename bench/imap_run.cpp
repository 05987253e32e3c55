// IMAP against the same mail on disk, over loopback to a real Dovecot:
//   imap_run [listed [messages [megabytes]]]
// lists a folder of `listed` messages (default 10000) in one round trip, and
// runs save-all over a folder of `messages` messages (default 500) whose
// attachments decode to `megabytes` (default 200), once on a Maildir and once
// on IMAP, direct and waiting for the server as the window does. The floor
// of each is copying the same message files durably.
#include "DovecotFixture.h"
#include "FloorCopy.h"
#include "MixedMaildir.h"
#include "QuietRunWindow.h"
#include "mailstore/FolderCollection.h"
#include "mailstore/imap/ImapAccount.h"
#include "mailstore/imap/ImapFolder.h"
#include "mailstore/imap/ImapSession.h"
#include "mailstore/imap/ImapTree.h"
#include "mailstore/maildir/MaildirFolder.h"
#include "mailstore/maildir/MaildirTree.h"
#include "processing/ProcessAllAttachments.h"
#include "shell/WindowServerWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

double Seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double FloorSeconds(const QString& folder, const QString& copy) {
    QElapsedTimer timer;
    timer.start();
    if (!CopyFolderDurably(folder, copy))
        qFatal("the floor copy failed");
    return Seconds(timer);
}

std::shared_ptr<ImapSession> Session(const DovecotFixture& server) {
    return std::make_shared<ImapSession>(
        ParseImapUrl(server.url()), [](const ImapAccount&) { return DovecotFixture::password(); });
}

// Copies the generated folder into a fresh server and starts it.
void StartWith(DovecotFixture& server, const QString& folder) {
    if (!server.importIntoInbox(folder) || !server.start())
        qFatal("dovecot: %s", qPrintable(server.error()));
}

void Listing(const QString& scratch, int listed) {
    const QString folder = scratch + QStringLiteral("/listed");
    if (!WriteMixedMaildir(folder, listed, qint64(listed) * 2048))
        qFatal("the folder cannot be written");
    const double floor = FloorSeconds(folder, scratch + QStringLiteral("/listed-floor"));
    DovecotFixture server;
    StartWith(server, folder);
    // The server indexes a new folder at its first SELECT; the user's
    // server has long done that.
    uint32_t uidValidity = 0;
    Session(server)->ListMessages("INBOX", uidValidity);

    const auto session = Session(server);
    QElapsedTimer timer;
    timer.start();
    const auto items = OpenImapTree(session, QStringLiteral("Bench"))
                           ->Folders()
                           ->Item(QStringLiteral("Inbox"))
                           ->Items();
    const double seconds = Seconds(timer);
    std::printf("listing %d messages over IMAP: %.3f s, %lld commands (login included), %lld "
                "bytes received; floor (copying the files) %.3f s, ratio %.2f\n",
                items->Count(), seconds, static_cast<long long>(session->CommandsSent()),
                static_cast<long long>(session->BytesReceived()), floor, seconds / floor);
}

double SaveAll(const std::shared_ptr<MailFolder>& folder, const QString& saveFolder) {
    QDir().mkpath(saveFolder);
    QuietRunWindow window;
    window.options.saveFolder = saveFolder;
    window.options.folder = QStringLiteral("Bench/Inbox");
    QElapsedTimer timer;
    timer.start();
    ProcessAllAttachments(window, folder);
    const double seconds = Seconds(timer);
    if (!window.told.isEmpty())
        std::printf("  the run said: %s\n", qPrintable(window.told.join(' ')));
    return seconds;
}

// A session on a server loaded with the folder, which it has indexed
// already, as a user's server has.
std::shared_ptr<ImapSession> SessionOnFreshServer(DovecotFixture& server, const QString& folder,
                                                  std::shared_ptr<ServerWait> wait) {
    StartWith(server, folder);
    uint32_t uidValidity = 0;
    Session(server)->ListMessages("INBOX", uidValidity);
    const auto session = Session(server);
    session->SetServerWait(std::move(wait));
    return session;
}

void SaveAllBoth(const QString& scratch, int messages, qint64 megabytes) {
    const QString folder = scratch + QStringLiteral("/run");
    const auto contents = WriteMixedMaildir(folder, messages, megabytes * 1024 * 1024);
    if (!contents)
        qFatal("the folder cannot be written");
    const double floor = FloorSeconds(folder, scratch + QStringLiteral("/run-floor"));

    const QString maildir = scratch + QStringLiteral("/maildir/Bench");
    if (!CopyFolderDurably(folder, maildir))
        qFatal("the Maildir copy failed");
    const double onMaildir =
        SaveAll(OpenMaildirTree(maildir)->Folders()->Item(QStringLiteral("Inbox")),
                scratch + QStringLiteral("/saved-maildir"));

    DovecotFixture server;
    const auto session = SessionOnFreshServer(server, folder, nullptr);
    const double onImap = SaveAll(
        OpenImapTree(session, QStringLiteral("Bench"))->Folders()->Item(QStringLiteral("Inbox")),
        scratch + QStringLiteral("/saved-imap"));
    // The same again with each request on a worker thread, as the window
    // waits for the server.
    DovecotFixture windowServer;
    const auto windowSession = SessionOnFreshServer(
        windowServer, folder, std::make_shared<WindowServerWait>([] { return false; }));
    const double onImapWindow = SaveAll(OpenImapTree(windowSession, QStringLiteral("Bench"))
                                            ->Folders()
                                            ->Item(QStringLiteral("Inbox")),
                                        scratch + QStringLiteral("/saved-imap-window"));

    std::printf("save-all of %d messages, %d attachments, %.0f MB decoded: Maildir %.3f s "
                "(ratio %.2f), IMAP %.3f s (ratio %.2f, %lld commands, %lld bytes received), "
                "IMAP waiting as the window does %.3f s (ratio %.2f); floor (copying the files) "
                "%.3f s\n",
                contents->messages, contents->attachments,
                static_cast<double>(contents->decodedBytes) / 1e6, onMaildir, onMaildir / floor,
                onImap, onImap / floor, static_cast<long long>(session->CommandsSent()),
                static_cast<long long>(session->BytesReceived()), onImapWindow,
                onImapWindow / floor, floor);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int listed = arguments.size() > 1 ? arguments[1].toInt() : 10000;
    const int messages = arguments.size() > 2 ? arguments[2].toInt() : 500;
    const qint64 megabytes = arguments.size() > 3 ? arguments[3].toLongLong() : 200;
    QTemporaryDir scratch;
    if (!scratch.isValid() || listed <= 0 || messages <= 0 || megabytes <= 0) {
        std::fputs("usage: imap_run [listed [messages [megabytes]]]\n", stderr);
        return 2;
    }
    Listing(scratch.path(), listed);
    SaveAllBoth(scratch.path(), messages, megabytes);
    return 0;
}
