/*
 * Relays TCP connections on the loopback interface to a target port on a background thread, so a
 * test can disturb an IMAP session at chosen moments. start binds a port chosen by the system and
 * launches run, which polls the listener, a wake pipe and each client-server pair, then passes
 * bytes on through fromClient, fromServer and flushHeld. holdReplies, release and cutAt are called
 * from the test thread and share the hold and cut fields with the relay thread under m_mutex.
 * Writing to the pipe wakes poll early. A cut fires on the first client chunk that names the
 * chosen command. Depending on the Cut value, the connection is then dropped before forwarding,
 * goes silent, or closes when the server's tagged reply arrives.
 */
#include "TcpRelay.h"

#include <QDateTime>
#include <QString>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Limits both how long replies stay held and how long a silent connection stays open.
constexpr qint64 LongestHoldMs = 30000;

qint64 Now() {
    return QDateTime::currentMSecsSinceEpoch();
}

bool WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE, which would
        // end the test process.
        const ssize_t written = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Reads what is there and drops it; false once the other end closed.
bool Swallow(int fd) {
    char buffer[65536];
    // A return of 0 (peer closed) or -1 (error) both end the connection.
    return ::recv(fd, buffer, sizeof buffer, 0) > 0;
}

sockaddr_in Loopback(quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free port, which start reads back with getsockname.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// The tag of the command in the client's bytes and the size of its literal,
// or an empty tag when there is none.
QByteArray CommandTag(const QByteArray& bytes, const QByteArray& command, qint64& literalSize) {
    // The command must have a space on each side. For "a7 APPEND INBOX {120}\r\n" and "APPEND" the
    // tag is "a7" and literalSize 120. "{120+}" also gives 120, and with no '{' the size is -1.
    const qsizetype at = bytes.indexOf(' ' + command + ' ');
    if (at < 0)
        return {};
    // The tag runs from the start of the command's line, so an earlier line in the same chunk is
    // not included.
    const qsizetype lineStart = bytes.lastIndexOf('\n', at) + 1;
    const qsizetype open = bytes.indexOf('{', at);
    literalSize =
        open < 0 ? -1 : bytes.mid(open + 1).split('}').first().split('+').first().toLongLong();
    return bytes.mid(lineStart, at - lineStart);
}

} // namespace

struct TcpRelay::Pair {
    int client = -1;
    int server = -1;
    // Server bytes waiting to go to the client, kept back while replies are held.
    QByteArray held;
    // Set once the client sent the command that is cut after its reply.
    QByteArray cutTag;
    qint64 literalSize = -1;
    // Server bytes received after the cut command, kept because its tagged reply may span several
    // reads.
    QByteArray sinceCut;
    // Bytes from either end are dropped unread from then on.
    qint64 silentSince = 0;
};

TcpRelay::TcpRelay(quint16 target) : m_target(target) {}

TcpRelay::~TcpRelay() {
    // The wake byte makes poll return at once instead of after its 50 ms timeout.
    m_stop = true;
    if (m_wake[1] >= 0 && ::write(m_wake[1], "x", 1) < 0) {
        // The thread wakes within its poll interval anyway.
    }
    // The thread is joined before any descriptor is closed, so it never polls a closed one.
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

bool TcpRelay::start() {
    // Any failed step returns false, and no thread is started then.
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe(m_wake) != 0)
        return false;
    // m_port is set before the thread starts, so url() is right as soon as start returns.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
    return true;
}

QString TcpRelay::url() const {
    return QStringLiteral("imap://alice@127.0.0.1:%1").arg(m_port);
}

void TcpRelay::holdReplies() {
    const std::lock_guard lock(m_mutex);
    m_holding = true;
    // The deadline is 30000 ms ahead. After it, flushHeld lifts the hold itself if release was
    // never called.
    m_holdUntil = QDateTime::currentMSecsSinceEpoch() + LongestHoldMs;
}

void TcpRelay::release() {
    {
        const std::lock_guard lock(m_mutex);
        m_holding = false;
    }
    // Waking poll sends the held bytes now rather than at the next 50 ms timeout.
    if (::write(m_wake[1], "x", 1) < 0) {
        // The thread sees the release within its poll interval anyway.
    }
}

void TcpRelay::cutAt(const QByteArray& command, Cut moment, AfterCut afterCut) {
    const std::lock_guard lock(m_mutex);
    // Only one cut can be pending: a second call replaces the first. fromClient clears the command
    // once it matches, so each cut fires once.
    m_cutCommand = command;
    m_cutMoment = moment;
    m_afterCut = std::move(afterCut);
}

void TcpRelay::run() {
    std::vector<Pair> pairs;
    while (!m_stop) {
        // The list is rebuilt every turn: index 0 is the listener, 1 the pipe, then each pair's
        // client and server in order. That is why pair i is read at 2i+2 and 2i+3.
        std::vector<pollfd> watched{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        for (const Pair& pair : pairs) {
            watched.push_back({pair.client, POLLIN, 0});
            watched.push_back({pair.server, POLLIN, 0});
        }
        ::poll(watched.data(), watched.size(), 50);
        if (watched[1].revents & POLLIN) {
            char drained[64];
            if (::read(m_wake[0], drained, sizeof drained) < 0)
                continue;
        }
        if (watched[0].revents & POLLIN) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            // Every accepted connection is counted, even one that is refused or muted.
            ++m_connections;
            const sockaddr_in target = Loopback(m_target);
            const int server = m_refuse || m_mute ? -1 : ::socket(AF_INET, SOCK_STREAM, 0);
            // A muted connection is kept without a server and silent from the start. Its bytes are
            // swallowed and it is closed after LongestHoldMs.
            if (m_mute && !m_refuse) {
                // poll passes over the missing server's -1.
                pairs.push_back({client, -1, {}, {}, -1, {}, Now()});
            } else if (server >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&target),
                                                sizeof target) == 0) {
                pairs.push_back({client, server, {}, {}, -1, {}, 0});
            } else {
                ::close(client);
                if (server >= 0)
                    ::close(server);
            }
        }
        std::vector<Pair> open;
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair& pair = pairs[i];
            // A pair accepted during this turn has no entry in watched yet, so the bounds checks
            // give it no events until the next turn.
            const short clientEvents = i * 2 + 2 < watched.size() ? watched[i * 2 + 2].revents : 0;
            const short serverEvents = i * 2 + 3 < watched.size() ? watched[i * 2 + 3].revents : 0;
            bool alive = true;
            if (clientEvents & (POLLIN | POLLHUP | POLLERR))
                alive = fromClient(pair);
            if (alive && (serverEvents & (POLLIN | POLLHUP | POLLERR)))
                alive = fromServer(pair);
            if (alive)
                alive = flushHeld(pair, false);
            if (pair.silentSince != 0 && Now() - pair.silentSince >= LongestHoldMs)
                alive = false;
            if (alive) {
                open.push_back(std::move(pair));
            } else {
                Close(pair);
            }
        }
        pairs = std::move(open);
    }
    for (const Pair& pair : pairs)
        Close(pair);
}

void TcpRelay::Close(const Pair& pair) {
    for (const int fd : {pair.client, pair.server})
        if (fd >= 0)
            ::close(fd);
}

bool TcpRelay::fromClient(Pair& pair) {
    if (pair.silentSince != 0)
        return Swallow(pair.client);
    char buffer[65536];
    const ssize_t got = ::recv(pair.client, buffer, sizeof buffer, 0);
    if (got <= 0)
        return false;
    const QByteArray bytes(buffer, got);
    AfterCut afterCut;
    {
        const std::lock_guard lock(m_mutex);
        qint64 literalSize = -1;
        // Only a pair without a cut already in progress is searched, and only while a cut is
        // pending.
        const QByteArray tag = !m_cutCommand.isEmpty() && pair.cutTag.isEmpty()
                                   ? CommandTag(bytes, m_cutCommand, literalSize)
                                   : QByteArray();
        if (!tag.isEmpty()) {
            m_cutCommand.clear();
            if (m_cutMoment != Cut::ReplyLost) {
                afterCut = std::move(m_afterCut);
                ++m_cuts;
                // The callback runs while m_mutex is held, so it must not call holdReplies,
                // release or cutAt.
                if (afterCut)
                    afterCut(literalSize);
                if (m_cutMoment == Cut::BeforeServer)
                    return false;
                // The command is not forwarded, and the connection stays open but silent until
                // LongestHoldMs.
                pair.silentSince = Now();
                return true;
            }
            // For ReplyLost the command goes through, and the cut waits in fromServer for its
            // tagged reply.
            pair.cutTag = tag;
            pair.literalSize = literalSize;
        }
    }
    return WriteAll(pair.server, bytes.constData(), bytes.size());
}

bool TcpRelay::fromServer(Pair& pair) {
    if (pair.silentSince != 0)
        return Swallow(pair.server);
    char buffer[65536];
    const ssize_t got = ::recv(pair.server, buffer, sizeof buffer, 0);
    if (got <= 0) {
        // Forced, so the client still gets what the server sent last even while replies are held.
        flushHeld(pair, true);
        return false;
    }
    const QByteArray bytes(buffer, got);
    if (!pair.cutTag.isEmpty()) {
        pair.sinceCut += bytes;
        const QByteArray tagged = pair.cutTag + ' ';
        // The tagged reply is found at the start of the collected bytes or after a line end. The
        // chunk holding it is not passed to the client.
        if (pair.sinceCut.startsWith(tagged) || pair.sinceCut.contains("\n" + tagged)) {
            AfterCut afterCut;
            {
                const std::lock_guard lock(m_mutex);
                afterCut = std::move(m_afterCut);
            }
            ++m_cuts;
            if (afterCut)
                afterCut(pair.literalSize);
            return false;
        }
    }
    pair.held += bytes;
    return true;
}

bool TcpRelay::flushHeld(Pair& pair, bool force) {
    if (pair.silentSince != 0)
        return true;
    {
        const std::lock_guard lock(m_mutex);
        // An expired hold is lifted here, so a forgotten release cannot hold replies past the
        // deadline.
        if (m_holding && QDateTime::currentMSecsSinceEpoch() >= m_holdUntil)
            m_holding = false;
        if (m_holding && !force)
            return true;
    }
    // With nothing held this writes zero bytes and returns true.
    const bool written = WriteAll(pair.client, pair.held.constData(), pair.held.size());
    pair.held.clear();
    return written;
}
