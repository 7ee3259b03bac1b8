#pragma once
// The stand-in for the platform's TLS service: one client channel over an
// already connected, non-blocking socket descriptor, on OpenSSL.
//
// The handshake runs on the caller's (worker) thread and waits for the
// socket between its steps through the caller's wait function; reads and
// writes after it never wait: a record that has only partly arrived reads
// as nothing for now. Every OpenSSL call is made under the channel's
// recursive lock, which is released around the waits. close() from another
// thread during a handshake makes the handshake end at its next step.
//
// Trust: the system store plus, when set, one PEM file of the process-wide
// setting (tests trust their own CA through it). The host name is checked
// against the certificate (an IP address against its addresses) and sent as
// the server name unless it is an address. The floor is TLS 1.0; the
// system configuration may raise it (Debian's raises it to 1.2). Writes
// never raise SIGPIPE.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

typedef struct ssl_st SSL;

namespace platform {

// Connection-result codes of a handshake.
enum TlsResult : int32_t {
    kTlsOk = 0,
    kTlsNotAvailable = 1,
    kTlsNoConnection = 2,
    kTlsHandshakeFailed = 3,
    kTlsApiFailure = 4,
    kTlsCertExpired = 5,
    kTlsCertPrincipalMismatch = 6,
    kTlsCertUntrustedSigners = 7,
    kTlsCertRevoked = 8,
    kTlsCertInvalid = 9,
    kTlsCertInvalidChain = 10,
    kTlsCertNotYetValid = 11,
    kTlsCertApiError = 12,
};

// The result code of a failed certificate check (an X509_V_ERR_ value).
int32_t tlsResultForVerifyError(long verifyError);

// A PEM file trusted besides the system store by every channel made after
// the call; empty for none.
void setTlsTrustFile(std::string path);
std::string tlsTrustFile();

// The cipher suite numbers a client channel offers.
std::vector<uint16_t> tlsOfferedSuites();

class TlsChannel {
public:
    enum class State : int32_t { None = 0, Tcp = 1, Handshaking = 2, Established = 3 };
    // 1 ready, anything else ends the handshake (closed, failed, woken).
    using Wait = std::function<int(bool forWrite)>;

    TlsChannel() = default;
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Worker thread: the TCP connection is up.
    void tcpConnected() { m_state.store(State::Tcp, std::memory_order_release); }
    // Worker thread: the whole handshake on 'descriptor'; a TlsResult.
    int32_t handshake(int descriptor, const std::string& host, const Wait& wait);

    // Established only. Bytes read (>0), 0 when nothing is complete yet,
    // -1 when the peer closed or the channel failed.
    long read(void* buffer, size_t size);
    // Established only. Bytes taken (possibly 0 when the socket is full),
    // -1 on failure. A write that took 0 must be offered again with the
    // same bytes first.
    long write(const void* bytes, size_t length);
    // Decrypted bytes waiting inside the channel.
    bool hasPending();
    // Sends the close alert when it can and frees the channel; during a
    // handshake only marks it, and the handshake frees its own.
    void close();

    State state() const { return m_state.load(std::memory_order_acquire); }

private:
    void freeSsl();

    std::recursive_mutex m_lock;
    SSL* m_ssl = nullptr;   // under m_lock
    std::atomic<State> m_state { State::None };
};

} // namespace platform
