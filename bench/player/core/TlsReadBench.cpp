// The TLS read loop: one TLS stream (and, as the anchor, one plain TCP
// stream) reading from a loopback server thread that writes as fast as it
// can, one servicePlayerSockets tick per iteration; bytes per second of
// what the stream delivered. The server's certificate is made in-process
// and trusted through the trust-file setting.

#include "platform/tls/TlsChannel.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/async/ASyncManager.h"
#include "player/core/sockets/TLSSocketStream.h"
#include "player/entry/PlayerEntryGuard.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <pthread.h>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace coreplayer;

// A server thread floods one loopback connection while the benchmark times player ticks that read
// from it. Flood owns the listener, the accepted socket and the thread, and speaks TLS when it is
// given an Identity, which holds the certificate and key files. readLoop is shared by both cases:
// it sets up trust, player, server and stream, ticks until the stream reports a connection, then
// measures. CountingStream adds counting to either stream type through its Base parameter.
// Identity must outlive Flood, because the server thread reads the file names from it.
template <class Base>
class CountingStream final : public Base {
public:
    using Base::Base;
    void onData(int32_t, const uint8_t*, uint32_t length) override { received += length; }
    void onConnect(bool failed) override { connected = !failed; }
    uint64_t received = 0;
    bool connected = false;
};

// A self-signed certificate for "localhost" and its key, as PEM files in /tmp.
struct Identity {
    std::string certificate;
    std::string key;
    // True only once both PEM files have been written; readLoop checks it before using TLS.
    bool made = false;
    Identity()
    {
        // The process id keeps the files of benchmark processes running at the same time apart.
        const std::string stem = "/tmp/qx-tls-bench-" + std::to_string(getpid());
        certificate = stem + ".pem";
        key = stem + ".key";
        EVP_PKEY* pkey = EVP_EC_gen("P-256");
        X509* x = X509_new();
        if (!pkey || !x)
            return;
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from an hour ago until an hour from now, which covers the run and small clock
        // differences.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, pkey);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        // Using the subject as issuer makes the certificate self-signed, so the same file can
        // serve as the trust file.
        X509_set_issuer_name(x, name);
        X509V3_CTX context;
        X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
        // The name here matches the host that readLoop connects to, as host name checking
        // requires.
        if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "DNS:localhost")) {
            X509_add_ext(x, san, -1);
            X509_EXTENSION_free(san);
        }
        // Signing comes last because the signature covers the fields and the extension set above;
        // a later change would invalidate it.
        X509_sign(x, pkey, EVP_sha256());
        FILE* c = fopen(certificate.c_str(), "w");
        FILE* k = fopen(key.c_str(), "w");
        made = c && k && PEM_write_X509(c, x) == 1 && PEM_write_PrivateKey(k, pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        // Closing flushes the PEM text, so the files are complete before the constructor returns
        // and the server or client opens them.
        if (c)
            fclose(c);
        if (k)
            fclose(k);
        X509_free(x);
        EVP_PKEY_free(pkey);
    }
    ~Identity()
    {
        unlink(certificate.c_str());
        unlink(key.c_str());
    }
};

// A loopback server that writes 16 KiB pieces (over TLS when 'identity' is
// given) to its first connection until stopped.
class Flood {
public:
    explicit Flood(const Identity* identity)
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        socklen_t length = sizeof address;
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_listener, 4) != 0
            || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        // Port 0 asked the system for a free port, and this is the one it chose. It stays 0 if the
        // setup failed.
        port = ntohs(address.sin_port);
        // Started once the socket is listening, so a client may connect even before the thread
        // reaches accept.
        m_thread = std::thread([this, identity] { serve(identity); });
    }
    // Sets the flag first, then shuts the sockets down to wake a thread blocked in accept or in a
    // write, and joins it. The descriptors are closed only after the join, so their numbers cannot
    // be reused while the thread still has them.
    ~Flood()
    {
        m_stop.store(true);
        if (m_peer >= 0)
            shutdown(m_peer, SHUT_RDWR);
        shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (m_peer >= 0)
            close(m_peer);
        close(m_listener);
    }
    uint16_t port = 0;

private:
    void serve(const Identity* identity)
    {
        // The server's writes after the reader has gone must not end the run.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // The mask applies to this thread alone. The plain path also passes MSG_NOSIGNAL, but
        // SSL_write offers no such flag and depends on the mask.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        m_peer = accept(m_listener, nullptr, nullptr);
        if (m_peer < 0)
            return;
        const std::vector<char> piece(16384, 'x');
        if (!identity) {
            // The socket blocks, so a full buffer holds the thread back until the player reads.
            // The loop ends on the stop flag or on a failed send.
            while (!m_stop.load() && send(m_peer, piece.data(), piece.size(), MSG_NOSIGNAL) > 0) { }
            return;
        }
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(context, identity->certificate.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(context, identity->key.c_str(), SSL_FILETYPE_PEM);
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, m_peer);
        // Nothing is written unless the handshake succeeds; either way the TLS objects are freed
        // below, while the socket is left to the destructor.
        if (SSL_accept(ssl) == 1)
            while (!m_stop.load() && SSL_write(ssl, piece.data(), int(piece.size())) > 0) { }
        SSL_free(ssl);
        SSL_CTX_free(context);
    }

    int m_listener = -1;
    // Written by the server thread and read by the destructor in another thread, hence atomic; -1
    // means no connection yet.
    std::atomic<int> m_peer {-1};
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

template <class Stream>
void readLoop(benchmark::State& state, bool tls)
{
    Identity identity;
    if (tls && !identity.made) {
        state.SkipWithError("no certificate");
        return;
    }
    // Set before the stream connects, so the handshake can verify the self-signed certificate.
    platform::setTlsTrustFile(tls ? identity.certificate : std::string());
    test::PlayerFixture fixture;
    CorePlayer* player = fixture.makePlayer();
    player->rootMovie().version = 13;
    // Declared after identity, so it is destroyed first and its thread has ended before the files
    // are removed.
    Flood flood(tls ? &identity : nullptr);
    auto owned = std::make_unique<CountingStream<Stream>>(player);
    // Taken before the move, since the manager owns the stream afterwards and owned is then empty.
    CountingStream<Stream>* stream = owned.get();
    player->globals().asyncManager().adopt(std::move(owned));
    stream->connect("localhost", flood.port);
    // The connection advances through service ticks, so the wait has to keep ticking. 100000 tries
    // with 100 microsecond sleeps allow at least 10 seconds before giving up.
    for (int i = 0; i < 100000 && !stream->connected; ++i) {
        PlayerEntryGuard::enter(*player, [&] { servicePlayerSockets(*player); });
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!stream->connected) {
        state.SkipWithError("the stream did not connect");
        return;
    }
    // Data may already arrive during the connecting ticks; subtracting it leaves just the bytes
    // read in the timed loop.
    const uint64_t before = stream->received;
    for (auto _ : state)
        PlayerEntryGuard::enter(*player, [&] { servicePlayerSockets(*player); });
    state.SetBytesProcessed(int64_t(stream->received - before));
    // Shows how much a single tick delivers, which helps tell a slow tick from one that simply
    // read more.
    state.counters["bytes/tick"] = benchmark::Counter(double(stream->received - before) / double(state.iterations()));
    platform::setTlsTrustFile("");
}

// The plain case runs the same loop without a certificate, so the gap between the two is the cost
// of the TLS path.
void plainRead(benchmark::State& state) { readLoop<TCPSocketStream>(state, false); }
void tlsRead(benchmark::State& state) { readLoop<TLSSocketStream>(state, true); }

} // namespace

BENCHMARK(plainRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(tlsRead)->Unit(benchmark::kMicrosecond);
