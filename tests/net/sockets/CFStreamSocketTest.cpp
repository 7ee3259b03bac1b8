// The real-time transport's connection against loopback peers: a socat
// echo, openssl s_server (-rev answers each line reversed) with
// certificates made for the run, and a listener whose full accept queue
// keeps a connect opening.

#include "net/sockets/CFStreamSocket.h"
#include "tests/net/sockets/LoopbackPeers.h"
#include "tests/net/script/sockets/TlsTestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qnet {
namespace {

using Status = CFStreamSocket::Status;

// openssl s_server on a free port with one of the run's certificates.
class ReversingServer {
public:
    // The name alone decides which certificate a client meets, as name.pem and name.key are taken
    // from the run's folder. Below, "good" is accepted and the other two are refused.
    ReversingServer(const coreplayer::test::TestCertificates& certificates, const std::string& name)
        : m_server([&](uint16_t port) {
            return std::vector<std::string> {"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                (certificates.folder() / (name + ".pem")).string(), "-key", (certificates.folder() / (name + ".key")).string(),
                "-rev", "-quiet"};
        })
    {
    }
    uint16_t port() const { return m_server.port(); }

private:
    testing::SpawnedServer m_server;
};

// The process id keeps test runs going on side by side out of each other's files.
std::filesystem::path certificateFolder()
{
    return std::filesystem::temp_directory_path() / ("cfstream-certs-" + std::to_string(getpid()));
}

// Writes all of 'text' (a write gives 0 while the socket opens), then reads
// until 'wanted' bytes came or a read fails (bounded: an idle read sleeps 20 ms).
std::string roundTrip(CFStreamSocket& socket, const std::string& text, size_t wanted)
{
    size_t sent = 0;
    // Each pass uses up a try, also after a partial write; with 10 ms per refused write, the loop
    // gives up after about 5 s.
    for (int tries = 0; tries < 500 && sent < text.size(); ++tries) {
        const long n = socket.write(reinterpret_cast<const uint8_t*>(text.data()) + sent, text.size() - sent);
        // Failures come back as text that matches no expected answer, so the caller's comparison
        // fails and prints the reason.
        if (n < 0)
            return "write failed";
        if (n == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sent += size_t(n);
    }
    std::string got;
    uint8_t buffer[256];
    // An idle read adds nothing but still uses a try, which bounds the wait to about 10 s.
    for (int tries = 0; tries < 500 && got.size() < wanted; ++tries) {
        const long n = socket.read(buffer, sizeof buffer);
        if (n < 0)
            return got + "<read failed>";
        got.append(reinterpret_cast<const char*>(buffer), size_t(n));
    }
    return got;
}

TEST(CFStreamSockets, APlainConnectionEchoesAndIdlesAtZero)
{
    if (!testing::SocatEcho::available())
        GTEST_SKIP() << "socat is not installed";
    testing::SocatEcho echo("127.0.0.1");
    ASSERT_NE(echo.port(), 0u);
    CFStreamSocket socket;
    ASSERT_TRUE(socket.open("127.0.0.1", echo.port()));
    // Reading this back takes at least 274 reads of 256 bytes, which leaves room for idle ones
    // among the 500 tries.
    const std::string text(70000, 'e');
    EXPECT_EQ(roundTrip(socket, text, text.size()), text);
    EXPECT_EQ(socket.status(), Status::Open);
    uint8_t byte = 0;
    EXPECT_EQ(socket.read(&byte, 1), 0) << "nothing more came: an idle read";
    EXPECT_EQ(socket.startTLS(), 0);
    EXPECT_TRUE(socket.supportsTLS());
    // There is still no certificate after startTLS, so its 0 does not mean that the connection was
    // secured.
    EXPECT_EQ(socket.peerCertificate(), nullptr);
    EXPECT_TRUE(socket.close());
    EXPECT_EQ(socket.status(), Status::Closed);
    // After close the answer is -1 and no longer 0, so a caller can tell a closed socket from an
    // idle one.
    EXPECT_EQ(socket.read(&byte, 1), -1);
    EXPECT_EQ(socket.write(&byte, 1), -1);
}

TEST(CFStreamSockets, APeerThatEndsGivesZeroOnceThenMinusOne)
{
    testing::Listener listener("127.0.0.1", false);
    ASSERT_GE(listener.descriptor(), 0);
    CFStreamSocket socket;
    ASSERT_TRUE(socket.open("127.0.0.1", listener.port()));
    const int peer = ::accept(listener.descriptor(), nullptr, nullptr);
    ASSERT_GE(peer, 0);
    (void)::send(peer, "bye", 3, MSG_NOSIGNAL);
    ::close(peer);
    // The empty text skips the write loop, so this only reads. Bytes queued before the peer closed
    // must still arrive ahead of the end.
    EXPECT_EQ(roundTrip(socket, "", 3), "bye");
    uint8_t byte = 0;
    long ended = 1;
    for (int tries = 0; tries < 100 && ended > 0; ++tries)
        ended = socket.read(&byte, 1);
    EXPECT_EQ(ended, 0) << "the end of the stream reads as 0";
    // A 0 alone could also be an idle read; the status is what tells the two apart.
    EXPECT_EQ(socket.status(), Status::AtEnd);
    EXPECT_EQ(socket.read(&byte, 1), -1);
    EXPECT_EQ(socket.write(&byte, 1), -1);
}

TEST(CFStreamSockets, SecureOpensAnswerTenAndFailuresShowAtTheFirstRead)
{
    // Declared before the servers, so the files exist when they start and are destroyed after
    // them.
    coreplayer::test::TestCertificates certificates(certificateFolder());
    ASSERT_TRUE(certificates.made());
    ReversingServer good(certificates, "good");
    ASSERT_NE(good.port(), 0u) << "openssl s_server could not be started";
    // Both spellings reach the same server, and both must pass the host check that "otherhost"
    // fails below.
    for (const char* host : { "127.0.0.1", "localhost" }) {
        CFStreamSocket socket;
        ASSERT_EQ(socket.openSecure(host, good.port()), CFStreamSocket::kSecureOpen);
        EXPECT_EQ(roundTrip(socket, "hello\n", 6), "olleh\n") << host;
        EXPECT_EQ(socket.status(), Status::Open);
    }

    ReversingServer otherHost(certificates, "otherhost");
    ReversingServer unknownCA(certificates, "unknownca");
    ASSERT_NE(otherHost.port(), 0u);
    ASSERT_NE(unknownCA.port(), 0u);
    // The echo sends the client's own handshake bytes back, which are no valid server answer.
    testing::SocatEcho plain("127.0.0.1");
    struct Case {
        const char* name;
        uint16_t port;
    };
    const Case cases[] = {
        { "a plain server", plain.port() },
        { "a certificate for another host", otherHost.port() },
        { "a certificate of an untrusted CA", unknownCA.port() },
    };
    for (const Case& c : cases) {
        // Port 0 means that the peer did not start. Only the socat case can drop out here, as the
        // two openssl ports were asserted above.
        if (c.port == 0)
            continue;
        CFStreamSocket socket;
        // Opening reports success even for peers that can never pass the handshake, so callers
        // must not take this result as proof of a secure connection; the first read brings the
        // failure.
        EXPECT_EQ(socket.openSecure("127.0.0.1", c.port), CFStreamSocket::kSecureOpen) << c.name;
        uint8_t buffer[16];
        EXPECT_EQ(socket.read(buffer, sizeof buffer), -1) << c.name;
        EXPECT_EQ(socket.status(), Status::Error) << c.name;
        EXPECT_EQ(socket.write(buffer, 1), -1) << c.name;
    }
}

TEST(CFStreamSockets, AReadWhileOpeningReturnsOnceOpen)
{
    // The accept queue is full: the connect stays pending until room is made.
    testing::Listener full("127.0.0.1", true);
    ASSERT_GE(full.descriptor(), 0);
    CFStreamSocket socket;
    ASSERT_TRUE(socket.open("127.0.0.1", full.port()));
    // open returns without waiting for the connection, which is what makes this state visible.
    EXPECT_EQ(socket.status(), Status::Opening);
    uint8_t byte = 0;
    EXPECT_EQ(socket.write(&byte, 1), 0) << "an opening socket takes nothing yet";
    // The starting values differ from the expected 0 and Open, so a result that was never stored
    // would be noticed.
    std::atomic<long> result { 1 };
    std::atomic<bool> done { false };
    std::atomic<int> statusAtReturn { -1 };
    std::thread reader([&] {
        uint8_t buffer[8];
        result.store(socket.read(buffer, sizeof buffer));
        statusAtReturn.store(int(socket.status()));
        // Stored last: once this is true, the result and the status are in place.
        done.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load()) << "the read waits while the socket opens";
    // Accept whatever completes until the read's connect is through.
    std::vector<int> accepted;
    // Each accept frees a place in the queue. The fillers may come first, and a connect dropped by
    // the full queue is retried by the kernel only after a second or more, hence a bound of 3000
    // waits of 10 ms, about 30 s.
    for (int waits = 0; waits < 3000 && !done.load(); ++waits) {
        pollfd waited { full.descriptor(), POLLIN, 0 };
        if (poll(&waited, 1, 10) == 1)
            accepted.push_back(::accept(full.descriptor(), nullptr, nullptr));
    }
    reader.join();
    // Closing waits until the read has returned; ending the reader's own connection earlier could
    // show it an end of stream in place of an open, idle socket.
    for (int peer : accepted)
        ::close(peer);
    EXPECT_EQ(result.load(), 0) << "open, and nothing has come";
    EXPECT_EQ(statusAtReturn.load(), int(Status::Open));
}

TEST(CFStreamSockets, CloseEndsAnOpeningConnection)
{
    testing::Listener full("127.0.0.1", true);
    CFStreamSocket socket;
    ASSERT_TRUE(socket.open("127.0.0.1", full.port()));
    EXPECT_EQ(socket.status(), Status::Opening);
    // Nothing accepts here, so the connect stays pending and close has to end it from the opening
    // state.
    EXPECT_TRUE(socket.close());
    EXPECT_EQ(socket.status(), Status::Closed);
    uint8_t byte = 0;
    // A read on an opening socket would wait; after close it must fail instead.
    EXPECT_EQ(socket.read(&byte, 1), -1);
}

} // namespace
} // namespace qnet
