#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// A relay on 127.0.0.1 in front of a server, on a thread of its own, that
// plays a slow or broken network on demand: it holds the server's replies,
// cuts a connection at a command, refuses new connections, or takes them
// and stays silent.
class TcpRelay {
public:
    enum class Cut {
        // The command never reaches the server.
        BeforeServer,
        // The server carries it out; its tagged reply is lost.
        ReplyLost,
        // The command never reaches the server, and the connection stays
        // open without another byte either way (for half a minute at most,
        // so that a test that fails ends): a link that a router dropped
        // without telling either end.
        Silence,
    };
    // Called on the relay's thread once the connection is cut, with the
    // size of the literal the command announced (an APPEND's message).
    using AfterCut = std::function<void(qint64 literalSize)>;

    explicit TcpRelay(quint16 target);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    // False when no port can be had.
    bool start();
    quint16 port() const { return m_port; }
    // imap://alice@127.0.0.1:port, the server's account through the relay.
    QString url() const;

    // The server's bytes are kept back from now until release(), or for
    // half a minute at most, so that a test that fails ends.
    void holdReplies();
    void release();
    // Cuts the connection at the next command of that name ("APPEND",
    // "EXPUNGE" for a UID EXPUNGE too).
    void cutAt(const QByteArray& command, Cut moment, AfterCut afterCut = {});
    // While on, a new connection is closed as soon as it is accepted.
    void refuseConnections(bool refuse) { m_refuse = refuse; }
    // While on, a new connection is taken and kept open, silent as after a
    // Cut::Silence, and the server never hears of it: a server that never
    // greets.
    void muteConnections(bool mute) { m_mute = mute; }
    int cuts() const { return m_cuts; }
    // Connections taken so far, refused and muted ones too.
    int connections() const { return m_connections; }

private:
    struct Pair;
    void run();
    void accept();
    // False when the pair is done with.
    bool fromClient(Pair& pair);
    bool fromServer(Pair& pair);
    bool flushHeld(Pair& pair, bool force);
    static void Close(const Pair& pair);

    quint16 m_target;
    quint16 m_port = 0;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_refuse{false};
    std::atomic<bool> m_mute{false};
    std::atomic<int> m_cuts{0};
    std::atomic<int> m_connections{0};
    std::mutex m_mutex;
    bool m_holding = false;
    qint64 m_holdUntil = 0;
    QByteArray m_cutCommand;
    Cut m_cutMoment = Cut::BeforeServer;
    AfterCut m_afterCut;
};
