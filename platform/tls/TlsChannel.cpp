/*
 * Runs a TLS client over a caller's socket by giving OpenSSL a custom BIO that calls send and
 * recv. handshake() builds a fresh context with the trust settings, binds the expected host name,
 * then repeats SSL_connect, waiting through the caller's function whenever the socket is not
 * ready. The atomic state decides what each call may do: tcpConnected() must come first, and
 * read() and write() work once the handshake has succeeded. The lock guards the SSL object, while
 * the state also tells a waiting handshake that close() was called.
 */
#include "platform/tls/TlsChannel.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace platform {

namespace {

std::mutex& trustLock()
{
    static std::mutex lock;
    return lock;
}

std::string& trustPath()
{
    static std::string path;
    return path;
}

// No null, anonymous, export-grade, single-DES or IDEA suite is ever
// offered (OpenSSL 3 has none of them built in; the list says so anyway).
constexpr const char* kCipherList = "DEFAULT:!aNULL:!eNULL:!EXPORT:!DES:!IDEA:!RC4:!MD5";

struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using Context = std::unique_ptr<SSL_CTX, ContextFree>;

// A client context with the floor, the suites and the trust; null when any
// step fails.
Context newClientContext()
{
    Context context(SSL_CTX_new(TLS_client_method()));
    if (!context)
        return nullptr;
    if (SSL_CTX_set_min_proto_version(context.get(), TLS1_VERSION) != 1
        || SSL_CTX_set_cipher_list(context.get(), kCipherList) != 1)
        return nullptr;
    // With this mode a failed certificate check makes SSL_connect itself fail; no callback
    // overrides the verdict.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(context.get()) != 1)
        return nullptr;
    // A trust file that cannot be loaded fails the whole context instead of falling back to the
    // system store alone.
    const std::string extra = tlsTrustFile();
    if (!extra.empty() && SSL_CTX_load_verify_locations(context.get(), extra.c_str(), nullptr) != 1)
        return nullptr;
    // Partial writes let SSL_write report success after one record. The moving buffer lets a retry
    // pass the same bytes from another address, which OpenSSL otherwise rejects.
    SSL_CTX_set_mode(context.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    return context;
}

// The channel's socket I/O: recv and send with MSG_NOSIGNAL, so that a
// write to a peer that has gone never raises SIGPIPE (which stays at its
// default for the process), and EAGAIN as the retry OpenSSL waits on.
int descriptorOf(BIO* bio) { return int(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

bool retryable() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

int socketWrite(BIO* bio, const char* bytes, int length)
{
    // A retry flag left from an earlier call would make a real socket error look like a wait.
    BIO_clear_retry_flags(bio);
    const ssize_t sent = send(descriptorOf(bio), bytes, size_t(length), MSG_NOSIGNAL);
    if (sent < 0 && retryable())
        BIO_set_retry_write(bio);
    return int(sent);
}

int socketRead(BIO* bio, char* buffer, int size)
{
    BIO_clear_retry_flags(bio);
    // A count of 0 is the peer's orderly end; it goes back without a retry flag, so OpenSSL does
    // not wait for more.
    const ssize_t count = recv(descriptorOf(bio), buffer, size_t(size), 0);
    if (count < 0 && retryable())
        BIO_set_retry_read(bio);
    return int(count);
}

// OpenSSL flushes the BIO during the handshake and needs a positive answer. Nothing is buffered
// here, so there is nothing to do for it.
long socketControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int socketCreate(BIO* bio)
{
    // OpenSSL refuses to read or write through a BIO that is not marked as initialised.
    BIO_set_init(bio, 1);
    return 1;
}

// Made once; OpenSSL keeps methods for the process's life.
const BIO_METHOD* socketMethod()
{
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "player socket");
        if (made) {
            BIO_meth_set_write(made, socketWrite);
            BIO_meth_set_read(made, socketRead);
            BIO_meth_set_ctrl(made, socketControl);
            BIO_meth_set_create(made, socketCreate);
        }
        return made;
    }();
    return method;
}

// A BIO over 'descriptor' (which it never closes); null on failure.
BIO* socketBio(int descriptor)
{
    const BIO_METHOD* method = socketMethod();
    BIO* bio = method ? BIO_new(method) : nullptr;
    if (bio)
        BIO_set_data(bio, reinterpret_cast<void*>(intptr_t(descriptor)));
    return bio;
}

bool isAddressText(const std::string& host)
{
    unsigned char bytes[16];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 || inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

} // namespace

int32_t tlsResultForVerifyError(long verifyError)
{
    // Groups OpenSSL's detailed reasons into the few codes callers know: both a self-signed leaf
    // and a missing issuer become kTlsCertUntrustedSigners. A reason not listed falls to
    // kTlsCertInvalid, so no failure is ever reported as kTlsOk.
    switch (verifyError) {
    case X509_V_OK:
        return kTlsOk;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
    case X509_V_ERR_EMAIL_MISMATCH:
        return kTlsCertPrincipalMismatch;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return kTlsCertUntrustedSigners;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return kTlsCertExpired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return kTlsCertNotYetValid;
    case X509_V_ERR_CERT_REVOKED:
        return kTlsCertRevoked;
    case X509_V_ERR_CERT_CHAIN_TOO_LONG:
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
    case X509_V_ERR_SUBJECT_ISSUER_MISMATCH:
    case X509_V_ERR_AKID_SKID_MISMATCH:
    case X509_V_ERR_AKID_ISSUER_SERIAL_MISMATCH:
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
        return kTlsCertInvalidChain;
    case X509_V_ERR_OUT_OF_MEM:
    case X509_V_ERR_UNSPECIFIED:
        return kTlsCertApiError;
    default:
        return kTlsCertInvalid;
    }
}

void setTlsTrustFile(std::string path)
{
    std::lock_guard<std::mutex> lock(trustLock());
    trustPath() = std::move(path);
}

std::string tlsTrustFile()
{
    std::lock_guard<std::mutex> lock(trustLock());
    return trustPath();
}

std::vector<uint16_t> tlsOfferedSuites()
{
    std::vector<uint16_t> suites;
    Context context = newClientContext();
    if (!context)
        return suites;
    SSL* ssl = SSL_new(context.get());
    if (!ssl)
        return suites;
    // Nothing is sent: the list comes from an unconnected SSL object. The returned stack belongs
    // to the caller, but the ciphers in it do not, so just the stack is freed. Any failure gives
    // an empty list.
    if (STACK_OF(SSL_CIPHER)* offered = SSL_get1_supported_ciphers(ssl)) {
        for (int i = 0; i < sk_SSL_CIPHER_num(offered); ++i)
            suites.push_back(SSL_CIPHER_get_protocol_id(sk_SSL_CIPHER_value(offered, i)));
        sk_SSL_CIPHER_free(offered);
    }
    SSL_free(ssl);
    return suites;
}

TlsChannel::~TlsChannel()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    freeSsl();
}

void TlsChannel::freeSsl()
{
    if (m_ssl)
        SSL_free(m_ssl);
    m_ssl = nullptr;
}

int32_t TlsChannel::handshake(int descriptor, const std::string& host, const Wait& wait)
{
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    const State before = state();
    if (before == State::None)
        return kTlsNoConnection;
    if (before == State::Established)
        return kTlsOk;
    m_state.store(State::Handshaking, std::memory_order_release);
    auto fail = [&](int32_t code) {
        freeSsl();
        // Closed meanwhile: the state is the closer's already.
        State expected = State::Handshaking;
        // The exchange succeeds just when the state is still Handshaking, so a state set by
        // another thread during a wait is not overwritten.
        m_state.compare_exchange_strong(expected, State::None, std::memory_order_acq_rel);
        return code;
    };
    Context context = newClientContext();
    if (!context)
        return fail(kTlsApiFailure);
    // The SSL object holds its own reference to the context, which may therefore be released when
    // this function returns.
    m_ssl = SSL_new(context.get());
    if (!m_ssl)
        return fail(kTlsApiFailure);
    bool named;
    // An address is matched against the certificate's IP entries, a name against its DNS entries.
    // The server name extension does not allow address literals, so it is set for names alone.
    if (isAddressText(host))
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), host.c_str()) == 1;
    else
        named = SSL_set1_host(m_ssl, host.c_str()) == 1 && SSL_set_tlsext_host_name(m_ssl, host.c_str()) == 1;
    BIO* bio = named ? socketBio(descriptor) : nullptr;
    if (!bio)
        return fail(kTlsNotAvailable);
    // The SSL object now owns the BIO, and freeSsl() releases both. One reference covers the two
    // directions when the same BIO is passed twice.
    SSL_set_bio(m_ssl, bio, bio);
    for (;;) {
        if (state() != State::Handshaking)
            return fail(kTlsNoConnection);
        // SSL_get_error also looks at this thread's error queue; an old entry there would turn a
        // plain wait into a failure.
        ERR_clear_error();
        const int rc = SSL_connect(m_ssl);
        if (rc == 1) {
            m_state.store(State::Established, std::memory_order_release);
            return kTlsOk;
        }
        const int error = SSL_get_error(m_ssl, rc);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            // close() can take the lock during the wait. It changes just the state and leaves
            // m_ssl alone, so the pointer is still good afterwards.
            lock.unlock();
            const int ready = wait(error == SSL_ERROR_WANT_WRITE);
            lock.lock();
            // Tested before the wait's result, so a close is reported as kTlsNoConnection even if
            // the socket became ready.
            if (state() != State::Handshaking)
                return fail(kTlsNoConnection);
            if (ready != 1)
                return fail(kTlsHandshakeFailed);
            continue;
        }
        // Separates a rejected certificate from other handshake failures, such as a protocol error
        // or a lost connection.
        const long verified = SSL_get_verify_result(m_ssl);
        return fail(verified != X509_V_OK ? tlsResultForVerifyError(verified) : kTlsHandshakeFailed);
    }
}

long TlsChannel::read(void* buffer, size_t size)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (state() != State::Established || !m_ssl)
        return -1;
    ERR_clear_error();
    // OpenSSL takes an int length, so a larger buffer is filled in part.
    const int rc = SSL_read(m_ssl, buffer, int(std::min<size_t>(size, INT_MAX)));
    if (rc > 0)
        return rc;
    const int error = SSL_get_error(m_ssl, rc);
    // Either direction may be wanted, since a TLS read can need to send protocol data. A result of
    // -1 leaves the state Established; close() is what ends it.
    return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? 0 : -1;
}

long TlsChannel::write(const void* bytes, size_t length)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (state() != State::Established || !m_ssl)
        return -1;
    // SSL_write has no defined behaviour for zero bytes.
    if (length == 0)
        return 0;
    ERR_clear_error();
    // A record carries at most 16384 bytes, so an offer of 40000 may return 16384, and the caller
    // then offers the remaining 23616.
    const int rc = SSL_write(m_ssl, bytes, int(std::min<size_t>(length, INT_MAX)));
    if (rc > 0)
        return rc;
    const int error = SSL_get_error(m_ssl, rc);
    return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? 0 : -1;
}

bool TlsChannel::hasPending()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // These bytes have already left the socket, so polling the descriptor would not reveal them.
    return state() == State::Established && m_ssl && SSL_pending(m_ssl) > 0;
}

void TlsChannel::close()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const State was = m_state.exchange(State::None, std::memory_order_acq_rel);
    // In Handshaking the SSL object belongs to handshake(), which frees it on seeing the new
    // state. A second close() also ends here.
    if (was != State::Established)
        return;
    if (m_ssl) {
        ERR_clear_error();
        // Called once, without waiting for the peer's own alert; the result does not matter
        // because the channel is freed either way.
        SSL_shutdown(m_ssl);
    }
    freeSsl();
}

} // namespace platform
