// SecureSocket and the TLS stream beneath it against the Python TLS server
// on loopback, with certificates made for the run and the run's CA trusted
// through the trust-file setting: a good certificate connects ("trusted")
// and echoes; expired, not yet valid, another host's and an unknown CA's
// certificates give "ioError" and their status; a refused TCP connect is
// "invalid"; a TLS 1.0-only server fails with code 3; a record that arrives
// in two halves is read once complete without the stream closing; remote
// content connects only where a socket policy read over TLS grants; writes
// after the peer has gone end the stream; and the suites offered never
// include the excluded ones.

#include "tests/net/sockets/LoopbackPeers.h"
#include "tests/net/script/sockets/RunPolicyFiles.h"
#include "tests/net/script/sockets/SocketScriptRun.h"
#include "tests/net/script/sockets/TlsTestServer.h"
#include "tests/net/policy/SocketPolicyServer.h"

#include "platform/tls/TlsChannel.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/async/ASyncManager.h"
#include "player/core/sockets/TLSSocketStream.h"
#include "net/policy/PolicyFile.h"
#include "scriptblocks/player/ids/SecurityIds.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/core/classes/ClassClosure.h"

#include <openssl/x509_vfy.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <filesystem>
#include <memory>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using test::SocketPolicyServer;

// The folder lies in the run's own sandbox, so each run makes its certificates afresh and no two
// cases share files.
std::filesystem::path certificateFolder(SocketScriptRun& run)
{
    return std::filesystem::path(run.fixture.sandbox.sandbox.path("")) / "certificates";
}

// One row of the certificate test: what the server presents, the name the client connects to, and
// the event and status script must then see.
struct CertificateCase {
    const char* certificate;
    // Checked against the names in the certificate; the "good" one has to pass both as a host name
    // and as an IP address.
    const char* host;
    const char* events;
    const char* status;
};

// The failing rows differ from the good ones in the certificate alone, as the server and the steps
// are the same. A status other than the expected one therefore points to how the verification
// result was mapped, not to the connection.
TEST(SecureSocketScript, EachCertificateGivesItsStatusAndOnlyTheGoodOnesConnect)
{
    const CertificateCase cases[] = {
        {"good", "localhost", "connect", "trusted"},
        {"good", "127.0.0.1", "connect", "trusted"},
        {"expired", "localhost", "ioError", "expired"},
        {"notyet", "localhost", "ioError", "notYetValid"},
        {"otherhost", "localhost", "ioError", "principalMismatch"},
        {"unknownca", "localhost", "ioError", "untrustedSigners"},
    };
    for (const CertificateCase& c : cases) {
        SCOPED_TRACE(std::string(c.certificate) + " at " + c.host);
        // Run, certificates and server are new for each row, so no status, event or connection
        // carries over.
        SocketScriptRun run;
        TestCertificates certificates(certificateFolder(run));
        ASSERT_TRUE(certificates.made());
        TlsTestServer server(certificates, "echo", c.certificate);
        ASSERT_NE(server.port(), 0);
        Atom s = qorex::kNullObjectAtom;
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            s = run.socket("makeSecure");
            // Before the first attempt there is no result to report.
            EXPECT_EQ(run.get(s, "serverCertificateStatus"), "unknown");
            run.call(s, "connect", {run.text(c.host), run.number(server.port())});
        });
        // The attempt reports exactly one event, "connect" or "ioError", after the TLS handshake
        // has been decided, so the status is final when this returns.
        ASSERT_TRUE(run.pumpUntil([&] { return run.events() > 0; })) << run.types();
        run.bound.enter([&] {
            EXPECT_EQ(run.types(), c.events);
            EXPECT_EQ(run.get(s, "serverCertificateStatus"), c.status);
            // This system reads no certificates, not even a trusted one.
            EXPECT_EQ(run.get(s, "serverCertificate"), "null");
        });
        // The refused rows stop here, for there is no connection to send an echo over.
        if (std::string(c.status) != "trusted")
            continue;
        run.bound.enter([&] {
            EXPECT_EQ(run.get(s, "connected"), "true");
            EXPECT_EQ(run.call(s, "writeUTFBytes", {run.text("over tls")}), "undefined");
            EXPECT_EQ(run.call(s, "flush"), "undefined");
        });
        // "over tls" is 8 bytes. Waiting for the full count matters because the echo is a stream
        // and may arrive in pieces.
        ASSERT_TRUE(run.pumpUntil([&] { return run.get(s, "bytesAvailable") == "8"; })) << run.types();
        run.bound.enter([&] { EXPECT_EQ(run.call(s, "readUTFBytes", {run.number(8)}), "over tls"); });
    }
}

// The status belongs to the latest attempt: it goes from "unknown" to "invalid" when the first
// fails and back to "unknown" as soon as the second is started.
TEST(SecureSocketScript, ARefusedConnectIsInvalidAndANewAttemptForgetsTheOldResult)
{
    SocketScriptRun run;
    // Nothing listens on this port, so loopback refuses the TCP connect and no handshake takes
    // place. That is why the status is "invalid" and not one of the certificate results.
    const uint16_t nobody = qnet::testing::freePort("127.0.0.1");
    Atom s = qorex::kNullObjectAtom;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        s = run.socket("makeSecure");
        run.call(s, "connect", {run.text("127.0.0.1"), run.number(nobody)});
        // The attempt has not reported yet.
        EXPECT_EQ(run.get(s, "serverCertificateStatus"), "unknown");
    });
    ASSERT_TRUE(run.pumpUntil([&] { return run.events() > 0; }));
    run.bound.enter([&] {
        EXPECT_EQ(run.types(), "ioError");
        EXPECT_EQ(run.get(s, "serverCertificateStatus"), "invalid");
        // Same object and same port: only the status must change at once, before the second
        // attempt can report.
        run.call(s, "connect", {run.text("127.0.0.1"), run.number(nobody)});
        EXPECT_EQ(run.get(s, "serverCertificateStatus"), "unknown");
    });
}

TEST(SecureSocketScript, ChainCertificatesAreRefusedAndTheConstantsAreTheCodes)
{
    SocketScriptRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom s = run.socket("makeSecure");
        // An array with the trusted flag and a null without it are turned down alike.
        EXPECT_EQ(run.call(s, "addBinaryChainBuildingCertificate", {run.bound.call("bytes"), qorex::kTrueAtom}), "#2004");
        EXPECT_EQ(run.call(s, "addBinaryChainBuildingCertificate", {qorex::kNullObjectAtom, qorex::kFalseAtom}), "#2004");
        // A Socket's members work on it: no connection yet.
        EXPECT_EQ(run.get(s, "connected"), "false");
        // The read inherited from Socket gives its usual error when there is no connection.
        EXPECT_EQ(run.call(s, "readByte"), "#2002");
    });
}

// The server's certificate files in the run's certificate folder.
SocketPolicyServer::TlsFiles serverFiles(const TestCertificates& certificates, const char* name)
{
    // Certificate first, then its key, both named after the case. A test that also wants an answer
    // for plain requests sets plainAnswer on the result.
    return {(certificates.folder() / (std::string(name) + ".pem")).string(),
        (certificates.folder() / (std::string(name) + ".key")).string(), {}};
}

// Remote content: a SecureSocket's connect waits for the host's socket
// policy, asked for as "tlssocket://" at the master port and read over TLS
// with the certificate checked like the socket's own. 'request' is what the
// policy server read: the policy request, nothing (no handshake finished)
// or the first bytes of a TLS handshake (a plain server).
struct TlsPolicyCase {
    const char* name;
    const char* certificate;   // the policy server's; null for a plain server
    // The policy text the server gives to whoever asks it properly.
    std::string answer;
    const char* request;       // "policy", "" or "handshake"
    // What the SecureSocket dispatches in the end.
    const char* events;
};

// Four policy servers stand before the same echo server, and the outcome has to follow from the
// policy alone. Each case checks three things in turn: the address the manager asked for, what the
// policy server really read, and what the socket made of the decision.
TEST(SecureSocketScript, RemoteContentConnectsOnlyWhereAPolicyReadOverTlsGrants)
{
    // A valid policy that covers a port other than the echo server's, so the file is read in full
    // and still grants nothing useful.
    const std::string port1Only =
        "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"1\"/></cross-domain-policy>";
    const TlsPolicyCase cases[] = {
        {"granted over TLS", "good", kGrantAll, "policy", "connect"},
        {"another port granted over TLS", "good", port1Only, "policy", "securityError"},
        {"a policy server of an unknown CA", "unknownca", kGrantAll, "", "securityError"},
        {"granted in plain text", nullptr, kGrantAll, "handshake", "securityError"},
    };
    for (const TlsPolicyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The http address makes the content remote, which is what brings the policy check in.
        SocketScriptRun run("http://localhost/lab.qvx");
        TestCertificates certificates(certificateFolder(run));
        ASSERT_TRUE(certificates.made());
        // The echo server has the good certificate in all four cases, so a refusal cannot come
        // from the socket's own handshake.
        TlsTestServer echo(certificates, "echo", "good");
        ASSERT_NE(echo.port(), 0);
        // Empty TlsFiles make this a plain server. It would grant everything, but the player opens
        // with a handshake and never asks in plain text.
        SocketPolicyServer server(certificates.folder() / "policy", "nul", c.answer, 0,
            c.certificate ? serverFiles(certificates, c.certificate) : SocketPolicyServer::TlsFiles {});
        ASSERT_NE(server.port(), 0);
        // Has to exist before connect, because its constructor sets the master port and installs
        // the manager as the player's decider. Being declared after the run, it is destroyed first
        // and takes both back while the player still exists.
        PolicyFiles policy(run, server.port());
        Atom s = qorex::kNullObjectAtom;
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            s = run.socket("makeSecure");
            // Set before connect; the refused cases below move the clock just past this value.
            EXPECT_EQ(run.put(s, "timeout", run.number(250)), "");
            EXPECT_EQ(run.call(s, "connect", {run.text("localhost"), run.number(echo.port())}), "undefined");
        });
        // The tick drives the manager's fetches along with the player, and settled() needs at
        // least one known file, so this cannot pass before the policy has been asked for.
        ASSERT_TRUE(run.pumpUntil([&] { return policy.settled(); }, policy.tick()))
            << policy.manager.files().size() << " policy files; events " << run.types();
        const auto& files = policy.manager.files();
        // Picked by its flag, not by its place in the list.
        auto master = std::find_if(files.begin(), files.end(), [](const auto& file) { return file->isMaster; });
        ASSERT_NE(master, files.end());
        EXPECT_EQ((*master)->finalUrl, "tlssocket://localhost:" + std::to_string(server.port()));
        const std::vector<std::string> requests = server.requests();
        if (std::string(c.request) == "policy") {
            // The whole list is compared, so a policy asked for twice would fail here too.
            EXPECT_EQ(requests, std::vector<std::string> {test::policyRequestHex()});
        } else if (std::string(c.request) == "handshake") {
            ASSERT_FALSE(requests.empty());
            // Requests are kept as hexadecimal text, two digits a byte: 16 is the handshake record
            // type and 03 the major version that opens a TLS record.
            EXPECT_EQ(requests.front().substr(0, 4), "1603") << "a TLS handshake record, not the request";
        } else {
            // The client gives up on the unknown CA during the handshake, so no request is ever
            // read. The message may call front(), as it is evaluated only when the list is not
            // empty.
            EXPECT_TRUE(requests.empty()) << requests.front();
        }
        if (std::string(c.events) == "connect") {
            ASSERT_TRUE(run.pumpUntil([&] { return run.events() > 0; }, policy.tick()));
            run.bound.enter([&] {
                EXPECT_EQ(run.types(), "connect");
                EXPECT_EQ(run.get(s, "serverCertificateStatus"), "trusted");
                EXPECT_EQ(run.call(s, "writeUTFBytes", {run.text("allowed")}), "undefined");
                EXPECT_EQ(run.call(s, "flush"), "undefined");
            });
            // "allowed" is 7 bytes; the echo may arrive in pieces here as well.
            ASSERT_TRUE(run.pumpUntil([&] { return run.get(s, "bytesAvailable") == "7"; }, policy.tick()));
            run.bound.enter([&] { EXPECT_EQ(run.call(s, "readUTFBytes", {run.number(7)}), "allowed"); });
            continue;
        }
        // A refused socket hears of it at its time-out.
        run.clockTo(260);
        // The clock stands at 260, past the time-out of 250; these rounds give the player the
        // turns it needs to notice and to dispatch the refusal.
        for (int i = 0; i < 10; ++i)
            run.service();
        run.bound.enter([&] {
            EXPECT_EQ(run.types(), c.events);
            EXPECT_EQ(run.get(s, "connected"), "false");
        });
    }
}

// Both sockets ask for the same host and port, so the kind of socket is the sole difference
// between the grant and the refusal. The plain one goes first, so that its policy is already known
// when the secure one asks.
TEST(SecureSocketScript, APolicyReadInPlainTextGrantsASocketButNotASecureSocket)
{
    SocketScriptRun run("http://localhost/lab.qvx");
    // Switched on before any connect, since the test reads its proof from this log.
    run.fixture.settings().policyFileLog = true;
    TestCertificates certificates(certificateFolder(run));
    ASSERT_TRUE(certificates.made());
    TlsTestServer echo(certificates, "echo", "good");
    ASSERT_NE(echo.port(), 0);
    // Made without TLS files, so it answers in plain text.
    SocketPolicyServer server(certificates.folder() / "policy", "nul", kGrantAll);
    ASSERT_NE(server.port(), 0);
    PolicyFiles policy(run, server.port());
    Atom plain = qorex::kNullObjectAtom, secure = qorex::kNullObjectAtom;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        plain = run.socket();
        run.call(plain, "connect", {run.text("localhost"), run.number(echo.port())});
    });
    ASSERT_TRUE(run.pumpUntil([&] { return run.events() > 0; }, policy.tick()));
    run.bound.enter([&] {
        EXPECT_EQ(run.types(), "connect");
        secure = run.socket("makeSecure");
        EXPECT_EQ(run.put(secure, "timeout", run.number(250)), "");
        run.call(secure, "connect", {run.text("localhost"), run.number(echo.port())});
    });
    // The log is read next, so no policy file may still be on its way.
    ASSERT_TRUE(run.pumpUntil([&] { return policy.settled(); }, policy.tick()));
    // The decision is logged as it is made: the plain Socket's grant, then
    // the SecureSocket's refusal.
    const std::string log = run.fixture.sandbox.sandbox.read("Documents/Logs/policyfiles.txt");
    // The log holds the string ids of prefix and message run together, not readable sentences, so
    // the search text is put together in the same way.
    const std::string allowed = "IDS_CONSOLE_PREFIX_OKIDS_CONSOLE_REQUEST_ALLOWED_BY_POLICY";
    const size_t grant = log.find(allowed);
    ASSERT_NE(grant, std::string::npos) << log;
    // A second grant would mean that the SecureSocket had been let through as well.
    EXPECT_EQ(log.find(allowed, grant + 1), std::string::npos) << log;
    // Searched from the grant onwards, so the denial has to come after it.
    EXPECT_NE(log.find("IDS_CONSOLE_PREFIX_ERRORIDS_CONSOLE_REQUEST_DENIED_NO_POLICY", grant), std::string::npos) << log;
    run.clockTo(260);
    for (int i = 0; i < 10; ++i)
        run.service();
    run.bound.enter([&] {
        EXPECT_EQ(run.types(), "connect,securityError");
        EXPECT_EQ(run.get(secure, "connected"), "false");
        // Refusing the second socket leaves the first one's connection open.
        EXPECT_EQ(run.get(plain, "connected"), "true");
    });
    // The host's policy was read once, in plain text, and not asked again.
    EXPECT_EQ(server.requests(), std::vector<std::string> {test::policyRequestHex()});
}

// A plain policy that holds <tls-required/> sends the player back to the
// same port over TLS: the plain file counts for nothing, and what the file
// read over TLS says decides for a plain Socket too.
TEST(SecureSocketScript, APolicyThatRequiresTlsIsReadAgainOverTlsAtItsPort)
{
    const std::string port1Only =
        "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"1\"/></cross-domain-policy>";
    // Holds no grant of its own, so the plain file can lead to nothing but the second read.
    const std::string tlsRequired = "<cross-domain-policy><tls-required/></cross-domain-policy>";
    const struct {
        const char* name;
        std::string tlsAnswer;
        const char* events;
    } cases[] = {
        {"the TLS file grants", kGrantAll, "connect"},
        {"the TLS file grants another port", port1Only, "securityError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SocketScriptRun run("http://localhost/lab.qvx");
        TestCertificates certificates(certificateFolder(run));
        ASSERT_TRUE(certificates.made());
        TlsTestServer echo(certificates, "echo", "good");
        ASSERT_NE(echo.port(), 0);
        SocketPolicyServer::TlsFiles tls = serverFiles(certificates, "good");
        // One port, two answers: this text goes to a request in plain text, the case's own answer
        // to a request that comes through TLS.
        tls.plainAnswer = tlsRequired;
        SocketPolicyServer server(certificates.folder() / "policy", "nul", c.tlsAnswer, 0, tls);
        ASSERT_NE(server.port(), 0);
        PolicyFiles policy(run, server.port());
        Atom s = qorex::kNullObjectAtom;
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            // A plain Socket, to show that the rule of the TLS file reaches beyond SecureSocket.
            s = run.socket();
            EXPECT_EQ(run.put(s, "timeout", run.number(250)), "");
            run.call(s, "connect", {run.text("localhost"), run.number(echo.port())});
        });
        const std::string port = std::to_string(server.port());
        // settled() alone holds whenever the files known so far are done, which may be the plain
        // one by itself. Looking for the TLS address as well makes sure that the second read has
        // taken place.
        auto readOverTls = [&] {
            for (const auto& file : policy.manager.files())
                if (file->finalUrl == "tlssocket://localhost:" + port && !file->isPending())
                    return true;
            return false;
        };
        ASSERT_TRUE(run.pumpUntil([&] { return readOverTls() && policy.settled(); }, policy.tick()))
            << policy.manager.files().size() << " policy files; events " << run.types();
        // Asked twice at the one port: in plain text, then through TLS.
        EXPECT_EQ(server.requests(), std::vector<std::string>(2, test::policyRequestHex()));
        // A grant shows by itself as an event; a refusal is only heard at the time-out, so that
        // branch has to move the clock from below 250 to 260.
        if (std::string(c.events) == "connect") {
            ASSERT_TRUE(run.pumpUntil([&] { return run.events() > 0; }, policy.tick()));
        } else {
            run.clockTo(260);
            for (int i = 0; i < 10; ++i)
                run.service();
        }
        run.bound.enter([&] {
            EXPECT_EQ(run.types(), c.events);
            EXPECT_EQ(run.get(s, "connected"), std::string(c.events) == "connect" ? "true" : "false");
        });
    }
}

// Security.loadPolicyFile("tlssocket://…") from movie code: with no master
// policy server at all, the file it names, read over TLS, lets a
// SecureSocket connect to its port.
TEST(SecureSocketScript, AScriptLoadedTlsPolicyFileGrantsASecureSocket)
{
    SocketScriptRun run("http://localhost/lab.qvx");
    TestCertificates certificates(certificateFolder(run));
    ASSERT_TRUE(certificates.made());
    TlsTestServer echo(certificates, "echo", "good");
    ASSERT_NE(echo.port(), 0);
    // This server is not at the master port, so the player can learn of it only through the
    // address the script names.
    SocketPolicyServer server(certificates.folder() / "policy", "nul", kGrantAll, 0, serverFiles(certificates, "good"));
    ASSERT_NE(server.port(), 0);
    // A free port with no listener: the master policy cannot be read, and the grant has to come
    // from the named file.
    const uint16_t silentMaster = qnet::testing::freePort("127.0.0.1");
    ASSERT_NE(silentMaster, 0);
    PolicyFiles policy(run, silentMaster);
    const std::string named = "tlssocket://localhost:" + std::to_string(server.port());
    Atom s = qorex::kNullObjectAtom;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        // loadPolicyFile is a static method, so the class object itself is the receiver of the
        // call.
        Atom security = run.bound.toplevel()->playerClass(qorex::scriptblocks::player::classes::Security::id)->atom();
        // Called before connect, so that the file is already known when the socket's request is
        // judged.
        EXPECT_EQ(run.call(security, "loadPolicyFile", {run.text(named)}), "undefined");
        s = run.socket("makeSecure");
        EXPECT_EQ(run.put(s, "timeout", run.number(250)), "");
        run.call(s, "connect", {run.text("localhost"), run.number(echo.port())});
    });
    ASSERT_TRUE(run.pumpUntil([&] { return run.events() > 0; }, policy.tick()))
        << policy.manager.files().size() << " policy files";
    run.bound.enter([&] {
        EXPECT_EQ(run.types(), "connect");
        EXPECT_EQ(run.get(s, "connected"), "true");
    });
    const auto& files = policy.manager.files();
    // The master entry may be in the list too, so the named file is searched for and not expected
    // at a fixed place.
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const auto& file) { return file->finalUrl == named; }));
    EXPECT_EQ(server.requests(), std::vector<std::string> {test::policyRequestHex()});
}

// What a TLS stream reported. It outlives the stream, which the player's
// manager deletes in the tick after it closed.
struct StreamRecord {
    // One word and a semicolon for each callback, in the order they came: "connected;closed;"
    // proves both what happened and in which order.
    std::string log;
    // The bytes of all onData calls joined, since one message may be delivered in several.
    std::string data;
    // Stays -1 until onConnect has run, so it cannot be mistaken for a reported result.
    int32_t result = -1;
    // Set by a failed connect as well as by a close. From then on the stream must not be touched,
    // because the manager may delete it.
    bool ended = false;
};

// A TLS stream that records what it reports.
class LoggingTlsStream final : public TLSSocketStream {
public:
    // The record is held by reference, so what the stream reported can be read after the stream
    // itself is gone.
    LoggingTlsStream(CorePlayer* player, StreamRecord& record) : TLSSocketStream(player), m_record(record) { }
    void onConnect(bool failed) override
    {
        m_record.log += failed ? "failed;" : "connected;";
        // Taken here, while the stream still exists; after a failure there is no later moment to
        // ask it.
        m_record.result = connectionResult();
        m_record.ended = failed;
    }
    void onData(int32_t error, const uint8_t* bytes, uint32_t length) override
    {
        // An error call adds a word to the log and leaves the data alone.
        if (error)
            m_record.log += "error;";
        else
            m_record.data.append(reinterpret_cast<const char*>(bytes), length);
    }
    void onClose() override
    {
        m_record.log += "closed;";
        m_record.ended = true;
    }

private:
    StreamRecord& m_record;
};

// Shared ground for the tests that work on a stream or channel below the script classes: a player,
// the certificates its run trusts, and the record. The server is left to each test, because its
// mode and its lifetime differ.
class TlsStreams : public ::testing::Test {
protected:
    TlsStreams()
        : certificates(std::filesystem::path(run.fixture.sandbox.sandbox.path("")) / "certificates")
    {
    }

    // A new stream adopted by the player's manager, connecting to the
    // server; valid until 'record' says it ended.
    LoggingTlsStream& connect(uint16_t port)
    {
        // The raw pointer is kept because the next line hands ownership to the manager, which from
        // then on ticks the stream and deletes it.
        auto* stream = new LoggingTlsStream(run.player(), record);
        run.player()->globals().asyncManager().adopt(std::unique_ptr<ASyncObject>(stream));
        // True means that the attempt has started; its outcome comes later through onConnect.
        EXPECT_TRUE(stream->connect("localhost", port));
        return *stream;
    }

    // Declared before the certificates, because members are built in this order and the
    // certificate folder is worked out from the run's sandbox.
    SocketScriptRun run;
    TestCertificates certificates;
    StreamRecord record;
};

// The certificate is good here, so the failure can only come from the protocol version. The
// returned stream is left unused, since a failed one is soon deleted.
TEST_F(TlsStreams, ATls10OnlyServerFailsTheHandshake)
{
    ASSERT_TRUE(certificates.made());
    TlsTestServer server(certificates, "tls1", "good");
    ASSERT_NE(server.port(), 0);
    connect(server.port());
    ASSERT_TRUE(run.pumpUntil([&] { return !record.log.empty(); }));
    EXPECT_EQ(record.log, "failed;");
    EXPECT_EQ(record.result, platform::kTlsHandshakeFailed);
}

// A TLS record can be decrypted only when it is complete. The test stops the server between two
// halves and checks that the stream treats the gap as "nothing yet", neither as data nor as the
// end.
TEST_F(TlsStreams, HalfARecordReadsAsNothingUntilTheRestComes)
{
    ASSERT_TRUE(certificates.made());
    TlsTestServer server(certificates, "half", "good");
    ASSERT_NE(server.port(), 0);
    LoggingTlsStream& stream = connect(server.port());
    ASSERT_TRUE(run.pumpUntil([&] { return !record.log.empty(); }));
    ASSERT_EQ(record.log, "connected;");
    EXPECT_EQ(record.result, platform::kTlsOk);
    // The first half has arrived (loopback delivers it within the send) but
    // completes nothing.
    ASSERT_TRUE(run.pumpUntil([&] { return server.halfSent(); }));
    // Several rounds with half a record waiting, so that a stream taking the incomplete read for a
    // close has every chance to show it.
    for (int tick = 0; tick < 5; ++tick)
        run.service();
    EXPECT_EQ(record.data, "");
    // Fatal, because a closed stream would be deleted and the reference used on the next line
    // would no longer be valid.
    ASSERT_EQ(record.log, "connected;");
    EXPECT_EQ(stream.state(), ASyncStream::kConnected);
    server.release();
    // "hello world" has 11 bytes, and they may arrive in more than one onData call.
    ASSERT_TRUE(run.pumpUntil([&] { return record.data.size() >= 11; }));
    EXPECT_EQ(record.data, "hello world");
    ASSERT_EQ(record.log, "connected;");
    EXPECT_EQ(stream.state(), ASyncStream::kConnected);
}

TEST_F(TlsStreams, WritesToAPeerThatHasGoneEndTheStream)
{
    ASSERT_TRUE(certificates.made());
    // Held by pointer so that the server can be ended in the middle of the test.
    auto server = std::make_unique<TlsTestServer>(certificates, "echo", "good");
    ASSERT_NE(server->port(), 0);
    LoggingTlsStream& stream = connect(server->port());
    ASSERT_TRUE(run.pumpUntil([&] { return !record.log.empty(); }));
    ASSERT_EQ(record.log, "connected;");
    server.reset();
    // The writes meet the peer's reset; the stream ends as closed.
    const std::string bytes(1000, 'x');
    // One write is not enough: the kernel may accept bytes before the peer's reset has arrived,
    // and the failure shows at a later one. The check of 'ended' comes first because the stream
    // may be deleted once it has closed.
    ASSERT_TRUE(run.pumpUntil([&] {
        if (!record.ended)
            stream.write(bytes.data(), uint32_t(bytes.size()));
        return record.ended;
    }));
    // The end comes as a close after a successful connect, with no "error;" and no "failed;".
    EXPECT_EQ(record.log, "connected;closed;");
}

// A channel used directly, with nothing reading: after the peer has gone,
// its writes report the failure.
TEST_F(TlsStreams, AChannelWritingToAPeerThatHasGoneFails)
{
    ASSERT_TRUE(certificates.made());
    auto server = std::make_unique<TlsTestServer>(certificates, "echo", "good");
    ASSERT_NE(server->port(), 0);
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_in where {};
    where.sin_family = AF_INET;
    where.sin_port = htons(server->port());
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(descriptor, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    // Changed after connect, which could therefore simply block until it was done. From here on
    // reads and writes return at once, and the waiting is left to the callback given to the
    // handshake.
    ASSERT_EQ(::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK), 0);
    platform::TlsChannel channel;
    // The channel is told of the TCP connection before the handshake is asked for.
    channel.tcpConnected();
    // The callback waits without limit for the direction the handshake needs, then answers 1 when
    // the descriptor is ready or -1 when poll fails.
    const int32_t code = channel.handshake(descriptor, "localhost", [descriptor](bool forWrite) {
        pollfd waited {descriptor, short(forWrite ? POLLOUT : POLLIN), 0};
        return ::poll(&waited, 1, -1) == 1 ? 1 : -1;
    });
    ASSERT_EQ(code, platform::kTlsOk);
    server.reset();
    const std::string bytes(1000, 'x');
    long written = 0;
    // Stops at the first negative result. With the pause of a millisecond, 10000 rounds allow at
    // least ten seconds before the check below fails.
    for (int i = 0; i < 10000 && written >= 0; ++i) {
        written = channel.write(bytes.data(), bytes.size());
        // Gives the peer's reset time to arrive between two writes.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(written, -1);
    // The channel goes first, while the descriptor it was using is still open.
    channel.close();
    ::close(descriptor);
}

// Looks at the list the platform would offer, so no server or handshake is needed.
TEST(TlsChannels, NoExcludedSuiteIsEverOffered)
{
    const uint16_t excluded[] = {0x0000, 0x0001, 0x0002, 0x0003, 0x0006, 0x0007, 0x0008, 0x0009, 0x000B,
        0x000C, 0x000E, 0x000F, 0x0011, 0x0012, 0x0014, 0x0015, 0x0017, 0x0019, 0x001A, 0x001C, 0x001D,
        0xFF80, 0xFF81, 0xFF82, 0xFF83};
    const std::vector<uint16_t> offered = platform::tlsOfferedSuites();
    // With an empty list the counts below would all be 0 and prove nothing.
    ASSERT_FALSE(offered.empty());
    for (uint16_t suite : excluded)
        EXPECT_EQ(std::count(offered.begin(), offered.end(), suite), 0) << std::hex << suite;
}

// Pairs OpenSSL's verification results with the platform's codes. Several results share a code: a
// wrong host name and a wrong IP address are both a principal mismatch, and three ways of lacking
// a trusted issuer are all untrusted signers.
TEST(TlsChannels, CertificateFailuresMapToTheirCodes)
{
    const std::pair<long, int32_t> cases[] = {
        {X509_V_OK, platform::kTlsOk},
        {X509_V_ERR_HOSTNAME_MISMATCH, platform::kTlsCertPrincipalMismatch},
        {X509_V_ERR_IP_ADDRESS_MISMATCH, platform::kTlsCertPrincipalMismatch},
        {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, platform::kTlsCertUntrustedSigners},
        {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, platform::kTlsCertUntrustedSigners},
        {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, platform::kTlsCertUntrustedSigners},
        {X509_V_ERR_CERT_HAS_EXPIRED, platform::kTlsCertExpired},
        {X509_V_ERR_CERT_NOT_YET_VALID, platform::kTlsCertNotYetValid},
        {X509_V_ERR_CERT_REVOKED, platform::kTlsCertRevoked},
        {X509_V_ERR_INVALID_CA, platform::kTlsCertInvalidChain},
        {X509_V_ERR_PATH_LENGTH_EXCEEDED, platform::kTlsCertInvalidChain},
        {X509_V_ERR_INVALID_PURPOSE, platform::kTlsCertInvalid},
        {X509_V_ERR_CERT_REJECTED, platform::kTlsCertInvalid},
        {X509_V_ERR_OUT_OF_MEM, platform::kTlsCertApiError},
    };
    // The raw OpenSSL number goes into the failure message, since rows with the same code could
    // not be told apart by the code.
    for (const auto& [error, code] : cases)
        EXPECT_EQ(platform::tlsResultForVerifyError(error), code) << error;
}

} // namespace
} // namespace coreplayer::test
