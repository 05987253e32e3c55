/*
 * Checks the certificate chain that a server presented on a libetpan stream against the host the
 * account names. The chain is read into GnuTLS certificates, a trust list is built from the
 * system's authorities plus the account's optional PEM file, and GnuTLS checks the chain against
 * that list and the host name. Every failure, from an empty chain to a failed check, ends in
 * Refuse, which throws a MailStoreError naming the host and the reason.
 */
#include "ServerCertificate.h"

#include "ImapAccount.h"
#include "mailstore/MailStoreError.h"

#include <QFile>
#include <gnutls/x509.h>
#include <memory>
#include <vector>

namespace {

// Owns the imported certificates and deinits them all when it goes. Reading stops at the first
// certificate that cannot be set up or imported.
class Chain {
public:
    explicit Chain(mailstream* stream) {
        carray* ders = mailstream_get_certificate_chain(stream);
        if (!ders)
            return;
        for (unsigned i = 0; i < carray_count(ders); ++i) {
            auto* der = static_cast<MMAPString*>(carray_get(ders, i));
            const gnutls_datum_t data{reinterpret_cast<unsigned char*>(der->str),
                                      static_cast<unsigned>(der->len)};
            gnutls_x509_crt_t certificate = nullptr;
            if (gnutls_x509_crt_init(&certificate) < 0)
                break;
            // Kept before the import so that the destructor also frees a certificate whose import
            // fails.
            m_certificates.push_back(certificate);
            if (gnutls_x509_crt_import(certificate, &data, GNUTLS_X509_FMT_DER) < 0) {
                m_unreadable = true;
                break;
            }
        }
        mailstream_certificate_chain_free(ders);
    }
    ~Chain() {
        for (gnutls_x509_crt_t certificate : m_certificates)
            gnutls_x509_crt_deinit(certificate);
    }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    // A chain with a certificate that failed to import is refused whole, even if the ones before
    // it were read.
    bool Usable() const { return !m_certificates.empty() && !m_unreadable; }
    std::vector<gnutls_x509_crt_t>& Certificates() { return m_certificates; }

private:
    std::vector<gnutls_x509_crt_t> m_certificates;
    bool m_unreadable = false;
};

using TrustList =
    std::unique_ptr<gnutls_x509_trust_list_st, decltype([](gnutls_x509_trust_list_t list) {
                        // The second argument 1 also frees the authorities the list took in.
                        gnutls_x509_trust_list_deinit(list, 1);
                    })>;

[[noreturn]] void Refuse(const ImapAccount& account, const QString& reason) {
    throw MailStoreError(
        QStringLiteral("The certificate of the IMAP server %1 cannot be trusted: %2")
            .arg(account.host, reason));
}

} // namespace

void VerifyServerCertificate(mailstream* stream, const ImapAccount& account) {
    Chain chain(stream);
    if (!chain.Usable())
        Refuse(account, QStringLiteral("the server presented no readable certificate."));
    gnutls_x509_trust_list_t raw = nullptr;
    if (gnutls_x509_trust_list_init(&raw, 0) < 0)
        Refuse(account, QStringLiteral("the list of trusted certificates cannot be made."));
    const TrustList trust(raw);
    // Missing system authorities are tolerated only when an extra trust file may supply them.
    if (gnutls_x509_trust_list_add_system_trust(trust.get(), 0, 0) < 0 &&
        account.extraTrustFile.isEmpty())
        Refuse(account, QStringLiteral("the system's trusted certificates cannot be read."));
    // The call returns how many certificates it added, so a file that exists but holds none counts
    // as a failure too.
    if (!account.extraTrustFile.isEmpty() &&
        gnutls_x509_trust_list_add_trust_file(trust.get(),
                                              QFile::encodeName(account.extraTrustFile).constData(),
                                              nullptr, GNUTLS_X509_FMT_PEM, 0, 0) <= 0)
        Refuse(account,
               QStringLiteral("no certificate could be read from %1.").arg(account.extraTrustFile));
    // The host name as typed: a name is matched against the certificate's
    // names, an address against its addresses.
    QByteArray host = account.host.toUtf8();
    // A size of 0 tells GnuTLS to read the name up to its NUL, which QByteArray keeps after its
    // data.
    gnutls_typed_vdata_st purpose{GNUTLS_DT_DNS_HOSTNAME,
                                  reinterpret_cast<unsigned char*>(host.data()), 0};
    unsigned status = 0;
    // A negative return means the check could not run. A zero status means the chain leads to a
    // trusted authority and matches the host.
    if (gnutls_x509_trust_list_verify_crt2(trust.get(), chain.Certificates().data(),
                                           static_cast<unsigned>(chain.Certificates().size()),
                                           &purpose, 1, 0, &status, nullptr) < 0)
        Refuse(account, QStringLiteral("the certificate could not be checked."));
    if (status == 0)
        return;
    gnutls_datum_t text{};
    // Turns the status bits into readable text for the error; GnuTLS allocates that text, so it is
    // freed once copied into a QString.
    gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0);
    const QString reason = QString::fromUtf8(reinterpret_cast<const char*>(text.data),
                                             static_cast<qsizetype>(text.size));
    gnutls_free(text.data);
    Refuse(account, reason);
}
