/*
 * Runs a throwaway Dovecot IMAP server for the tests and loads or reads its mail through a small
 * libetpan client. prepare() picks free loopback ports, makes a certificate when TLS is asked for,
 * and writes a passwd file and dovecot.conf into the fixture's temporary folder. start() calls
 * prepare() while m_port is still 0, forks dovecot in the foreground in its own process group, and
 * polls until its ports accept connections. kill() and stop() end that group; the destructor uses
 * stop(). The mail helpers each open a new Client logged in as alice, so they need a running
 * server.
 */
#include "DovecotFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <libetpan/libetpan.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Binding to port 0 makes the kernel choose an unused loopback port, which getsockname reads back;
// the socket is closed so dovecot can bind that port. It returns 0 when bind or getsockname fails.
quint16 FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// A connect probe: true once something accepts on the loopback port, which is how
// waitUntilListening tells that dovecot is ready.
bool Listening(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Dovecot refuses to deliver mail as root: as root the mail belongs to
// nobody, otherwise to whoever runs the tests.
struct MailUser {
    QString name;
    uid_t uid;
    gid_t gid;
};

// As root this is nobody's passwd entry, otherwise the real user's; its name, uid and gid feed the
// configuration and every chown of the mail folders.
MailUser CurrentMailUser() {
    const passwd* entry = ::getuid() == 0 ? ::getpwnam("nobody") : ::getpwuid(::getuid());
    return {QString::fromLocal8Bit(entry->pw_name), entry->pw_uid, entry->pw_gid};
}

// The fixture's own small client, apart from the code under test, to load
// the server and to read back what the program left there.
class Client {
public:
    // Connecting and logging in happen at once, and either failure ends the whole test run through
    // qFatal, so a helper never holds a half-ready client.
    explicit Client(quint16 port) : m_imap(mailimap_new(0, nullptr)) {
        if (mailimap_socket_connect(m_imap, "127.0.0.1", port) !=
            MAILIMAP_NO_ERROR_NON_AUTHENTICATED)
            qFatal("the fixture cannot reach its Dovecot");
        if (mailimap_login(m_imap, "alice", "secret") != MAILIMAP_NO_ERROR)
            qFatal("the fixture cannot log in to its Dovecot");
    }
    // Logging out before freeing ends each helper's session when its Client leaves scope.
    ~Client() {
        mailimap_logout(m_imap);
        mailimap_free(m_imap);
    }
    // Both conversions let libetpan's C calls take a Client directly and reach fields such as
    // imap_selection_info.
    mailimap* operator->() const { return m_imap; }
    operator mailimap*() const { return m_imap; }

private:
    mailimap* m_imap;
};

} // namespace

DovecotFixture::DovecotFixture(Options options) : m_options(options) {}

DovecotFixture::~DovecotFixture() {
    stop();
}

QString DovecotFixture::url() const {
    return QStringLiteral("imap://alice@127.0.0.1:%1").arg(m_port);
}

bool DovecotFixture::makeCertificate() {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                   m_dir.filePath("key.pem"), "-out", trustFile()});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl could not make a certificate: ") +
                  QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    return true;
}

bool DovecotFixture::writeConfiguration() {
    const QString root = m_dir.path();
    const MailUser mailUser = CurrentMailUser();
    // The temporary folder is opened to 0755 so the mail user, nobody under root, can pass through
    // it to its home and the passwd file.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther);
    const QString home = root + QStringLiteral("/mail/alice");
    QDir().mkpath(home);
    // Dovecot works on the mailbox as the uid and gid given in userdb, so that user must own the
    // home.
    if (::chown(QFile::encodeName(home).constData(), mailUser.uid, mailUser.gid) != 0) {
        m_error = QStringLiteral("the mail folder cannot be given to ") + mailUser.name;
        return false;
    }
    // A passwd-file entry in user:{scheme}password form; the PLAIN scheme leaves the password as
    // the literal "secret".
    QFile passwd(root + QStringLiteral("/passwd"));
    passwd.open(QIODevice::WriteOnly);
    passwd.write("alice:{PLAIN}secret\n");
    passwd.close();

    // arg(root, name) fills %1 and %2, then each later arg fills the lowest marker left: the uid
    // goes to %3, the gid to %4. %u is no numbered marker, so it reaches dovecot unchanged and
    // expands to give .../mail/alice.
    QString config =
        QStringLiteral("protocols = imap\n"
                       "listen = 127.0.0.1\n"
                       "base_dir = %1/run\n"
                       "state_dir = %1/state\n"
                       "log_path = %1/dovecot.log\n"
                       "default_login_user = %2\n"
                       "default_internal_user = %2\n"
                       "first_valid_uid = %3\n"
                       "disable_plaintext_auth = no\n"
                       "auth_mechanisms = plain login\n"
                       "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN %1/passwd\n}\n"
                       "userdb {\n  driver = static\n  args = uid=%3 gid=%4 home=%1/mail/%u\n}\n"
                       "mail_location = maildir:~/Maildir\n"
                       // A trash folder whose name does not say so.
                       "namespace inbox {\n  inbox = yes\n  mailbox Bin {\n"
                       "    special_use = \\Trash\n  }\n}\n"
                       "service pop3-login {\n  inet_listener pop3 {\n    port = 0\n  }\n}\n")
            .arg(root, mailUser.name)
            .arg(mailUser.uid)
            .arg(mailUser.gid);
    // Both listeners are always written; without TLS m_tlsPort is 0, which leaves imaps with no
    // listener.
    config += QStringLiteral("service imap-login {\n  inet_listener imap {\n    port = %1\n  }\n"
                             "  inet_listener imaps {\n    port = %2\n  }\n}\n")
                  .arg(m_port)
                  .arg(m_tlsPort);
    // The < prefix makes dovecot read the files' contents rather than take the paths as values.
    if (m_options.tls)
        config += QStringLiteral("ssl = yes\nssl_cert = <%1\nssl_key = <%2\n")
                      .arg(trustFile(), m_dir.filePath("key.pem"));
    else
        config += QStringLiteral("ssl = no\n");
    // Replacing the advertised capability list leaves UIDPLUS out of what clients see.
    if (!m_options.uidplus)
        config += QStringLiteral("imap_capability = IMAP4rev1 LITERAL+ SASL-IR IDLE NAMESPACE "
                                 "CHILDREN UNSELECT\n");
    QFile file(root + QStringLiteral("/dovecot.conf"));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
        m_error = QStringLiteral("the configuration cannot be written");
        return false;
    }
    return true;
}

bool DovecotFixture::start() {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // A zero port means prepare() has not run; after kill() a later start() reuses the same ports
    // and files.
    if (m_port == 0 && !prepare())
        return false;
    // Built before the fork, so the child uses a buffer that already exists.
    const QByteArray config = QFile::encodeName(m_dir.filePath("dovecot.conf"));
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Its own process group, so that stopping it reaches every process
        // it starts.
        ::setpgid(0, 0);
        // A test that crashes takes its server with it; Dovecot's own
        // processes follow their master.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2})
            ::dup2(null, fd);
        ::execlp("dovecot", "dovecot", "-c", config.constData(), "-F", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) {
        m_error = QStringLiteral("dovecot cannot be started");
        return false;
    }
    ::setpgid(pid, pid);
    m_pid = pid;
    return waitUntilListening();
}

bool DovecotFixture::waitUntilListening() {
    // 200 tries 50 ms apart give the server about 10 s. The plain port and, when used, the TLS
    // port must both accept. If the master exits first, waitpid reaps it and the log becomes the
    // error.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (Listening(m_port) && (m_tlsPort == 0 || Listening(m_tlsPort)))
            return true;
        int status = 0;
        if (::waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG) == m_pid) {
            m_pid = 0;
            QFile log(m_dir.filePath("dovecot.log"));
            log.open(QIODevice::ReadOnly);
            m_error =
                QStringLiteral("dovecot stopped at start: ") + QString::fromUtf8(log.readAll());
            return false;
        }
        QThread::msleep(50);
    }
    m_error = QStringLiteral("dovecot does not listen on its port");
    return false;
}

// Sends SIGKILL to the whole group (the negative pid) and reaps the master. It then probes the
// group with signal 0 up to 100 times 20 ms, about 2 s, until no process of it is left, so the
// server's ports and files are free for importIntoInbox or a new start().
void DovecotFixture::kill() {
    if (m_pid == 0)
        return;
    const pid_t group = static_cast<pid_t>(m_pid);
    ::kill(-group, SIGKILL);
    ::waitpid(group, nullptr, 0);
    m_pid = 0;
    // Its children may outlive the master by a moment.
    for (int attempt = 0; attempt < 100 && ::kill(-group, 0) == 0; ++attempt)
        QThread::msleep(20);
}

// SIGTERM to the group first, with up to 100 times 20 ms, about 2 s, for the master to exit, then
// SIGKILL to whatever is left; the last waitpid does not block.
void DovecotFixture::stop() {
    if (m_pid == 0)
        return;
    const pid_t group = static_cast<pid_t>(m_pid);
    ::kill(-group, SIGTERM);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::waitpid(group, nullptr, WNOHANG) == group)
            break;
        QThread::msleep(20);
    }
    ::kill(-group, SIGKILL);
    ::waitpid(group, nullptr, WNOHANG);
    m_pid = 0;
}

// The ports come first because the certificate step and the configuration do not choose them but
// the configuration embeds them; the TLS port stays 0 without TLS.
bool DovecotFixture::prepare() {
    m_port = FreePort();
    m_tlsPort = m_options.tls ? FreePort() : 0;
    return (!m_options.tls || makeCertificate()) && writeConfiguration();
}

// Preparing first makes alice's home exist. Each of cur, new and tmp is created, its files are
// copied and given to the mail user, and a missing source subfolder copies nothing. The Maildir
// folders are chowned last, since mkpath made them as the current user. A copy onto an existing
// name fails, and the method returns false.
bool DovecotFixture::importIntoInbox(const QString& maildirFolder) {
    if (m_port == 0 && !prepare())
        return false;
    const MailUser mailUser = CurrentMailUser();
    const QString inbox = m_dir.path() + QStringLiteral("/mail/alice/Maildir");
    for (const char* sub : {"cur", "new", "tmp"}) {
        const QString target = inbox + '/' + QLatin1String(sub);
        QDir().mkpath(target);
        const QDir source(maildirFolder + '/' + QLatin1String(sub));
        for (const QString& name : source.entryList(QDir::Files)) {
            if (!QFile::copy(source.filePath(name), target + '/' + name))
                return false;
            if (::chown(QFile::encodeName(target + '/' + name).constData(), mailUser.uid,
                        mailUser.gid) != 0)
                return false;
        }
    }
    for (const QString& path : {inbox, inbox + "/cur", inbox + "/new", inbox + "/tmp"}) {
        if (::chown(QFile::encodeName(path).constData(), mailUser.uid, mailUser.gid) != 0)
            return false;
    }
    return true;
}

namespace {

// A UID STORE +FLAGS.SILENT of one flag on one message, so the server sends no FETCH back.
void AddFlag(mailimap* imap, uint32_t uid, mailimap_flag* flag) {
    mailimap_flag_list* flags = mailimap_flag_list_new_empty();
    mailimap_flag_list_add(flags, flag);
    mailimap_store_att_flags* change = mailimap_store_att_flags_new_add_flags_silent(flags);
    mailimap_set* one = mailimap_set_new_single(uid);
    mailimap_uid_store(imap, one, change);
    mailimap_set_free(one);
    mailimap_store_att_flags_free(change);
}

} // namespace

// A separate connection, like another mail program, so the code under test sees the change through
// its own session.
void DovecotFixture::flagMessage(const QByteArray& mailbox, uint32_t uid) {
    Client client(m_port);
    mailimap_select(client, mailbox.constData());
    AddFlag(client, uid, mailimap_flag_new_flagged());
}

void DovecotFixture::expungeMessage(const QByteArray& mailbox, uint32_t uid) {
    Client client(m_port);
    mailimap_select(client, mailbox.constData());
    // EXPUNGE then removes every message marked \Deleted in this mailbox, not only this UID.
    AddFlag(client, uid, mailimap_flag_new_deleted());
    mailimap_expunge(client);
}

void DovecotFixture::createMailbox(const QByteArray& mailbox) {
    Client client(m_port);
    mailimap_create(client, mailbox.constData());
}

void DovecotFixture::append(const QByteArray& mailbox, const QByteArray& message,
                            const QByteArrayList& flags, const QDateTime& internalDate) {
    Client client(m_port);
    // INBOX always exists; any other name gets a CREATE each time, whose result is not checked, so
    // repeated appends to one mailbox still go through.
    if (mailbox.compare("INBOX", Qt::CaseInsensitive) != 0)
        mailimap_create(client, mailbox.constData());
    mailimap_flag_list* flagList = mailimap_flag_list_new_empty();
    for (const QByteArray& flag : flags) {
        mailimap_flag* entry = nullptr;
        if (flag == "\\Seen")
            entry = mailimap_flag_new_seen();
        else if (flag == "\\Answered")
            entry = mailimap_flag_new_answered();
        else if (flag == "\\Flagged")
            entry = mailimap_flag_new_flagged();
        else if (flag == "\\Draft")
            entry = mailimap_flag_new_draft();
        else
            entry = mailimap_flag_new_flag_keyword(strdup(flag.constData()));
        mailimap_flag_list_add(flagList, entry);
    }
    mailimap_date_time* date = nullptr;
    if (internalDate.isValid()) {
        // libetpan takes the zone as signed hhmm digits: +90 minutes gives 1*100+30 = 130, and
        // -330 minutes gives -5*100-30 = -530, since C++ division truncates toward zero.
        const int offset = internalDate.offsetFromUtc() / 60;
        date = mailimap_date_time_new(internalDate.date().day(), internalDate.date().month(),
                                      internalDate.date().year(), internalDate.time().hour(),
                                      internalDate.time().minute(), internalDate.time().second(),
                                      offset / 60 * 100 + offset % 60);
    }
    const int result = mailimap_append(client, mailbox.constData(), flagList, date,
                                       message.constData(), static_cast<size_t>(message.size()));
    mailimap_flag_list_free(flagList);
    if (date)
        mailimap_date_time_free(date);
    if (result != MAILIMAP_NO_ERROR)
        qFatal("the fixture cannot append to %s", mailbox.constData());
}

// EXAMINE opens the mailbox read-only and BODY.PEEK[] fetches the whole message, so reading never
// sets \Seen. A missing or empty mailbox returns an empty list before any FETCH.
std::vector<DovecotFixture::StoredMessage> DovecotFixture::messages(const QByteArray& mailbox) {
    Client client(m_port);
    std::vector<StoredMessage> stored;
    if (mailimap_examine(client, mailbox.constData()) != MAILIMAP_NO_ERROR ||
        client->imap_selection_info->sel_exists == 0)
        return stored;
    // The interval 1 to 0 is 1:*, every message, with 0 standing for *.
    mailimap_set* all = mailimap_set_new_interval(1, 0);
    mailimap_fetch_type* what = mailimap_fetch_type_new_fetch_att_list_empty();
    mailimap_fetch_type_new_fetch_att_list_add(what, mailimap_fetch_att_new_uid());
    mailimap_fetch_type_new_fetch_att_list_add(what, mailimap_fetch_att_new_flags());
    mailimap_fetch_type_new_fetch_att_list_add(what, mailimap_fetch_att_new_internaldate());
    mailimap_fetch_type_new_fetch_att_list_add(
        what, mailimap_fetch_att_new_body_peek_section(mailimap_section_new(nullptr)));
    clist* result = nullptr;
    mailimap_uid_fetch(client, all, what, &result);
    mailimap_set_free(all);
    mailimap_fetch_type_free(what);
    for (clistiter* at = result ? clist_begin(result) : nullptr; at; at = clist_next(at)) {
        StoredMessage message;
        auto* answer = static_cast<mailimap_msg_att*>(clist_content(at));
        for (clistiter* item = clist_begin(answer->att_list); item; item = clist_next(item)) {
            auto* field = static_cast<mailimap_msg_att_item*>(clist_content(item));
            // Flags come as a dynamic item. Only FLAG_FETCH_OTHER entries carry a flag; the other
            // kind is \Recent, which is skipped.
            if (field->att_type == MAILIMAP_MSG_ATT_ITEM_DYNAMIC) {
                clist* flags = field->att_data.att_dyn->att_list;
                for (clistiter* f = flags ? clist_begin(flags) : nullptr; f; f = clist_next(f)) {
                    auto* flag = static_cast<mailimap_flag_fetch*>(clist_content(f));
                    if (flag->fl_type != MAILIMAP_FLAG_FETCH_OTHER)
                        continue;
                    // names follows libetpan's flag types from \Answered (0) to \Draft, so types
                    // up to MAILIMAP_FLAG_DRAFT are system flags and later ones take the keyword
                    // text.
                    static const char* names[] = {"\\Answered", "\\Flagged", "\\Deleted", "\\Seen",
                                                  "\\Draft"};
                    const int type = flag->fl_flag->fl_type;
                    message.flags << (type <= MAILIMAP_FLAG_DRAFT
                                          ? QByteArray(names[type])
                                          : QByteArray(flag->fl_flag->fl_data.fl_keyword));
                }
                continue;
            }
            const mailimap_msg_att_static* value = field->att_data.att_static;
            if (value->att_type == MAILIMAP_MSG_ATT_UID) {
                message.uid = value->att_data.att_uid;
            } else if (value->att_type == MAILIMAP_MSG_ATT_INTERNALDATE) {
                const mailimap_date_time* d = value->att_data.att_internal_date;
                // Undoes append's hhmm encoding into seconds: 130 gives (1*60+30)*60 = 5400, and
                // -530 gives (-5*60-30)*60 = -19800.
                const int offset = (d->dt_zone / 100 * 60 + d->dt_zone % 100) * 60;
                message.internalDate =
                    QDateTime(QDate(d->dt_year, d->dt_month, d->dt_day),
                              QTime(d->dt_hour, d->dt_min, d->dt_sec), QTimeZone(offset));
            } else if (value->att_type == MAILIMAP_MSG_ATT_BODY_SECTION) {
                // BODY.PEEK[] with no section is the whole raw message, copied with its given
                // length rather than up to a NUL.
                message.content = QByteArray(
                    value->att_data.att_body_section->sec_body_part,
                    static_cast<qsizetype>(value->att_data.att_body_section->sec_length));
            }
        }
        stored.push_back(std::move(message));
    }
    if (result)
        mailimap_fetch_list_free(result);
    // Sorted by UID, so the order does not depend on the order of the server's FETCH replies.
    std::sort(stored.begin(), stored.end(),
              [](const StoredMessage& a, const StoredMessage& b) { return a.uid < b.uid; });
    return stored;
}
