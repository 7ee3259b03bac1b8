// Socket as movie code uses it, against real loopback peers: application
// content connects at once (its policy check answers inside connect) to a
// socat echo and reads back every typed write in both byte orders; remote
// content does the same once the Python policy server on the test master
// port grants it, and hears "securityError" at its time-out without one;
// the synchronous errors; a peer's close; the per-tick read size; and the
// connect time-out against a listener whose backlog is full, on the manual
// clock.

#include "tests/net/sockets/LoopbackPeers.h"
#include "tests/net/script/sockets/RunPolicyFiles.h"
#include "tests/net/script/sockets/SocketScriptRun.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/async/ASyncManager.h"
#include "tests/net/policy/SocketPolicyServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using test::SocketPolicyServer;

// One typed write and the read that must give its value back.
struct Typed {
    const char* write;
    std::vector<std::string> values;   // "n:" numbers, "s:" strings, "" nothing
    const char* read;
    std::vector<std::string> readArgs;
    const char* expected;
    // How many bytes the write puts on the wire. For writeUTF that is a two-byte length and the
    // UTF-8 text: 2 + 6 = 8 for the five letters here, one of which takes two bytes.
    uint32_t bytes;
};

// The rows are written and read back in the same order on one stream, so a write or read of the
// wrong width shifts every later row. Some values are chosen for their edges: 511 keeps only its
// low byte and reads back as 255, 1.5 is exact in a float, and -0.1 needs the double.
// writeUTFBytes sends no length, so its read must be told 3.
const std::vector<Typed> kTyped = {
    {"writeBoolean", {"n:1"}, "readBoolean", {}, "true", 1},
    {"writeByte", {"n:-2"}, "readByte", {}, "-2", 1},
    {"writeByte", {"n:511"}, "readUnsignedByte", {}, "255", 1},
    {"writeShort", {"n:-12345"}, "readShort", {}, "-12345", 2},
    {"writeShort", {"n:65535"}, "readUnsignedShort", {}, "65535", 2},
    {"writeInt", {"n:-123456789"}, "readInt", {}, "-123456789", 4},
    {"writeUnsignedInt", {"n:4000000000"}, "readUnsignedInt", {}, "4000000000", 4},
    {"writeFloat", {"n:1.5"}, "readFloat", {}, "1.5", 4},
    {"writeDouble", {"n:-0.1"}, "readDouble", {}, "-0.1", 8},
    {"writeUTF", {"s:h\xc3\xa9llo"}, "readUTF", {}, "h\xc3\xa9llo", 8},
    {"writeUTFBytes", {"s:abc"}, "readUTFBytes", {"n:3"}, "abc", 3},
    {"writeMultiByte", {"s:xyz", "s:us-ascii"}, "readMultiByte", {"n:3", "s:us-ascii"}, "xyz", 3},
};

// Turns a tagged table entry into a script value: "n:-2" becomes the number -2 and "s:abc" the
// string abc. Whatever does not start with "n:" is taken as a string. A read without arguments has
// an empty list rather than an empty entry, because substr(2) throws on a string shorter than two
// characters.
Atom value(SocketScriptRun& run, const std::string& v)
{
    if (v.rfind("n:", 0) == 0)
        return run.number(std::stod(v.substr(2)));
    return run.text(v.substr(2));
}

std::vector<Atom> values(SocketScriptRun& run, const std::vector<std::string>& given)
{
    std::vector<Atom> out;
    for (const std::string& v : given)
        out.push_back(value(run, v));
    return out;
}

// The sum of the table's byte counts, 41 with the present rows. The tests compare bytesAvailable
// and bytesPending with it exactly, so a new row needs its right count.
uint32_t typedBytes()
{
    uint32_t total = 0;
    for (const Typed& t : kTyped)
        total += t.bytes;
    return total;
}

// Writes the table (connected or connecting), flushes, waits for the echo
// and reads every value back.
void echoTable(SocketScriptRun& run, Atom s, const std::function<void()>& tick = {})
{
    const uint32_t total = typedBytes();
    run.bound.enter([&] {
        for (const Typed& t : kTyped)
            EXPECT_EQ(run.call(s, t.write, values(run, t.values)), "undefined") << t.write;
        EXPECT_EQ(run.call(s, "flush"), "undefined");
    });
    // Waits for the whole total and not just for the first data, since the echo may come back in
    // pieces and a read that runs past the received bytes raises an error.
    ASSERT_TRUE(run.pumpUntil([&] { return run.get(s, "bytesAvailable") == std::to_string(total); }, tick))
        << run.types() << " " << run.get(s, "bytesAvailable");
    run.bound.enter([&] {
        for (const Typed& t : kTyped)
            EXPECT_EQ(run.call(s, t.read, values(run, t.readArgs)), t.expected) << t.read;
        // Nothing may be left over: together the reads consumed exactly as many bytes as the
        // writes produced.
        EXPECT_EQ(run.get(s, "bytesAvailable"), "0");
    });
}

TEST(SocketScript, RemoteContentConnectsWhereThePolicyServerGrants)
{
    if (!qnet::testing::SocatEcho::available())
        GTEST_SKIP() << "socat is not installed";
    qnet::testing::SocatEcho echo("127.0.0.1");
    ASSERT_NE(echo.port(), 0);
    for (const char* endian : {"bigEndian", "littleEndian"}) {
        SCOPED_TRACE(endian);
        // The http URL is what makes this content remote. The default app: URL would let the
        // policy check answer inside connect, and the policy server would not be asked.
        SocketScriptRun run("http://localhost/lab.qvx");
        SocketPolicyServer server(std::filesystem::path(run.fixture.sandbox.sandbox.path("")) / "policy", "nul", kGrantAll);
        ASSERT_NE(server.port(), 0);
        PolicyFiles policy(run, server.port());
        Atom s = qorex::kNullObjectAtom;
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            s = run.socket();
            EXPECT_EQ(run.put(s, "endian", run.text(endian)), "");
            run.call(s, "connect", {run.text("127.0.0.1"), run.number(echo.port())});
            // The policy is still to be read: a write now goes nowhere.
            EXPECT_EQ(run.call(s, "writeInt", {run.number(7)}), "undefined");
            EXPECT_EQ(run.get(s, "bytesPending"), "0");
        });
        // policy.tick() runs before the socket service in each round of the pump, so the policy
        // exchange moves forward together with the connection that waits for it.
        ASSERT_TRUE(run.pumpUntil([&] { return run.get(s, "connected") == "true"; }, policy.tick())) << run.types();
        run.bound.enter([&] { EXPECT_EQ(run.types(), "connect"); });
        // Exactly one request with the expected bytes: a repeated request for the same connect
        // would make this list longer and fail.
        EXPECT_EQ(server.requests(), std::vector<std::string> {test::policyRequestHex()});
        // Also shows that the early writeInt was really dropped. Had its 4 bytes been kept, the
        // echo would hold 45 bytes instead of 41 and the wait for the exact total would fail.
        echoTable(run, s, policy.tick());
    }
}

TEST(SocketScript, WithoutAPolicyServerRemoteContentHearsSecurityErrorAtItsTimeout)
{
    if (!qnet::testing::SocatEcho::available())
        GTEST_SKIP() << "socat is not installed";
    // The echo peer is up although it is never reached, so the failure below comes from the
    // missing policy and not from a refused connection.
    qnet::testing::SocatEcho echo("127.0.0.1");
    ASSERT_NE(echo.port(), 0);
    SocketScriptRun run("http://localhost/lab.qvx");
    // Nothing listens at the master port.
    PolicyFiles policy(run, qnet::testing::freePort("127.0.0.1"));
    Atom s = qorex::kNullObjectAtom;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        s = run.socket();
        // 250 ms is the shortest time-out a Socket stores; a smaller value would be raised to it.
        EXPECT_EQ(run.put(s, "timeout", run.number(250)), "");
        run.call(s, "connect", {run.text("127.0.0.1"), run.number(echo.port())});
    });
    // Policy work runs in real time while the manual clock stands still at 0. Letting it settle
    // first means the refusal is already known when the clock starts to move, which is what makes
    // the silence at 240 ms meaningful.
    ASSERT_TRUE(run.pumpUntil([&] { return policy.settled(); }, policy.tick()));
    run.clockTo(240);
    run.bound.enter([&] { EXPECT_EQ(run.types(), "") << "refused in silence until the time-out"; });
    // Crosses the 250 ms mark. clockTo runs the timers at 250 and at 260, the 10 ms steps after
    // the 240 reached above.
    run.clockTo(260);
    // Extra ticks give a second report the chance to appear; the log must still hold the one
    // event.
    for (int i = 0; i < 10; ++i)
        run.service();
    run.bound.enter([&] {
        ASSERT_EQ(run.types(), "securityError");
        EXPECT_EQ(run.get(run.event(0), "errorID"), "0");
        // Without detailed messages the text is the error number alone.
        EXPECT_EQ(run.get(run.event(0), "text"), "Error #2048");
        EXPECT_EQ(run.get(s, "connected"), "false");
    });
}

TEST(SocketScript, ApplicationContentConnectsAtOnceAndReadsBackEveryTypedWrite)
{
    if (!qnet::testing::SocatEcho::available())
        GTEST_SKIP() << "socat is not installed";
    qnet::testing::SocatEcho echo("127.0.0.1");
    ASSERT_NE(echo.port(), 0);
    const uint32_t total = typedBytes();
    for (const char* endian : {"bigEndian", "littleEndian"}) {
        SCOPED_TRACE(endian);
        SocketScriptRun run;
        Atom s = qorex::kNullObjectAtom;
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            s = run.socket();
            EXPECT_EQ(run.put(s, "endian", run.text(endian)), "");
            EXPECT_EQ(run.call(s, "connect", {run.text("127.0.0.1"), run.number(echo.port())}), "undefined");
            // The policy check answered inside connect: the writes wait in
            // the send buffer for the connection.
            for (const Typed& t : kTyped)
                EXPECT_EQ(run.call(s, t.write, values(run, t.values)), "undefined") << t.write;
            // The whole entry runs without a service tick, so the connection cannot be reported
            // yet: all 41 bytes are still pending and connected is false.
            EXPECT_EQ(run.get(s, "bytesPending"), std::to_string(total));
            EXPECT_EQ(run.get(s, "connected"), "false");
        });
        // The script never calls flush here. The writes made before the connection existed must go
        // out by themselves once it is established.
        ASSERT_TRUE(run.pumpUntil([&] { return run.get(s, "bytesAvailable") == std::to_string(total); }))
            << run.types() << " " << run.get(s, "bytesAvailable");
        run.bound.enter([&] {
            EXPECT_EQ(run.get(s, "connected"), "true");
            EXPECT_EQ(run.get(s, "bytesPending"), "0");
            // At least three events: connect, outputProgress and one or more socketData. Asserted
            // first because the checks below index into the log.
            ASSERT_GE(run.events(), 3u);
            EXPECT_EQ(run.get(run.event(0), "type"), "connect");
            // The first flush after the connect sent everything at once.
            EXPECT_EQ(run.get(run.event(1), "type"), "outputProgress");
            EXPECT_EQ(run.get(run.event(1), "bytesPending"), "0");
            EXPECT_EQ(run.get(run.event(1), "bytesTotal"), std::to_string(total));
            // The echo may arrive in any number of pieces, so the test adds up what each
            // socketData announces instead of fixing how many events there are.
            uint32_t announced = 0;
            for (size_t i = 2; i < run.events(); ++i) {
                EXPECT_EQ(run.get(run.event(i), "type"), "socketData");
                EXPECT_EQ(run.get(run.event(i), "bytesTotal"), "0");
                announced += uint32_t(std::stoul(run.get(run.event(i), "bytesLoaded")));
            }
            EXPECT_EQ(announced, total);
            for (const Typed& t : kTyped)
                EXPECT_EQ(run.call(s, t.read, values(run, t.readArgs)), t.expected) << t.read;
            EXPECT_EQ(run.get(s, "bytesAvailable"), "0");
            EXPECT_EQ(run.call(s, "close"), "undefined");
            EXPECT_EQ(run.get(s, "connected"), "false");
            EXPECT_EQ(run.call(s, "close"), "#2002") << "a closed socket has nothing to close";
        });
    }
}

TEST(SocketScript, ByteOrderDecidesHowAnIntIsRead)
{
    if (!qnet::testing::SocatEcho::available())
        GTEST_SKIP() << "socat is not installed";
    qnet::testing::SocatEcho echo("127.0.0.1");
    ASSERT_NE(echo.port(), 0);
    // Version 12 content: no "outputProgress".
    SocketScriptRun run("app:/lab.qvx", 12);
    Atom s = qorex::kNullObjectAtom;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        s = run.socket();
        run.call(s, "connect", {run.text("127.0.0.1"), run.number(echo.port())});
        run.call(s, "writeInt", {run.number(0x01020304)});
        // The same integer is written twice because a read consumes its bytes: one copy is read in
        // each byte order.
        run.call(s, "writeInt", {run.number(0x01020304)});
        run.call(s, "flush");
    });
    ASSERT_TRUE(run.pumpUntil([&] { return run.get(s, "bytesAvailable") == "8"; }));
    run.bound.enter([&] {
        EXPECT_EQ(run.call(s, "readInt"), std::to_string(0x01020304));
        // Changed after all 8 bytes have arrived, so the order must apply when a value is read and
        // not when its bytes are received. The second copy, 01 02 03 04 on the wire, now reads as
        // 67305985 instead of 16909060.
        EXPECT_EQ(run.put(s, "endian", run.text("littleEndian")), "");
        EXPECT_EQ(run.get(s, "endian"), "littleEndian");
        EXPECT_EQ(run.call(s, "readInt"), std::to_string(0x04030201)) << "the low byte first";
        EXPECT_EQ(run.types().find("outputProgress"), std::string::npos) << run.types();
    });
}

TEST(SocketScript, SynchronousErrorsComeBeforeAnyTraffic)
{
    struct Case {
        const char* what;
        // Gives the text of a result, or "#" and the error number if the call raised. A put that
        // succeeds gives an empty string.
        std::function<std::string(SocketScriptRun&, Atom)> act;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"port 70000", [](SocketScriptRun& r, Atom s) { return r.call(s, "connect", {r.text("127.0.0.1"), r.number(70000)}); },
         "#2003"},
        {"port -1", [](SocketScriptRun& r, Atom s) { return r.call(s, "connect", {r.text("127.0.0.1"), r.number(-1)}); },
         "#2003"},
        {"close before any connect", [](SocketScriptRun& r, Atom s) { return r.call(s, "close"); }, "#2002"},
        {"read before any connect", [](SocketScriptRun& r, Atom s) { return r.call(s, "readByte"); }, "#2002"},
        {"write before any connect", [](SocketScriptRun& r, Atom s) { return r.call(s, "writeByte", {r.number(1)}); },
         "#2002"},
        {"flush before any connect", [](SocketScriptRun& r, Atom s) { return r.call(s, "flush"); }, "#2002"},
        {"bytesAvailable before any connect", [](SocketScriptRun& r, Atom s) { return r.get(s, "bytesAvailable"); },
         "#2002"},
        {"connected before any connect", [](SocketScriptRun& r, Atom s) { return r.get(s, "connected"); }, "false"},
        {"endian LITTLEENDIAN", [](SocketScriptRun& r, Atom s) { return r.put(s, "endian", r.text("LITTLEENDIAN")); },
         "#2008"},
        {"endian null", [](SocketScriptRun& r, Atom s) { return r.put(s, "endian", qorex::kNullObjectAtom); }, "#2007"},
        {"objectEncoding 1", [](SocketScriptRun& r, Atom s) { return r.put(s, "objectEncoding", r.number(1)); }, "#2008"},
        {"timeout 100 stores 250",
         [](SocketScriptRun& r, Atom s) {
             // On success put adds nothing, so the result is just the value read back, "250". An
             // error would stay visible as a "#" prefix and fail the comparison.
             const std::string stored = r.put(s, "timeout", r.number(100));
             return stored + r.get(s, "timeout");
         },
         "250"},
        {"timeout 1000000 is kept",
         [](SocketScriptRun& r, Atom s) {
             const std::string stored = r.put(s, "timeout", r.number(1000000));
             return stored + r.get(s, "timeout");
         },
         "1000000"},
        {"the default timeout", [](SocketScriptRun& r, Atom s) { return r.get(s, "timeout"); }, "20000"},
        {"MIN_TIMEOUT", [](SocketScriptRun& r, Atom s) { return r.get(r.bound.call("get", {s, r.text("constructor")}), "MIN_TIMEOUT"); },
         "250"},
        {"remoteAddress of application content without a connection",
         [](SocketScriptRun& r, Atom s) { return r.get(s, "remoteAddress"); }, "null"},
        {"remotePort of application content without a connection",
         [](SocketScriptRun& r, Atom s) { return r.get(s, "remotePort"); }, "0"},
    };
    // Each case gets its own player, so a setting or an attempt from one case cannot change the
    // result of the next.
    for (const Case& c : cases) {
        SocketScriptRun run;
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            Atom s = run.socket();
            EXPECT_EQ(c.act(run, s), c.expected) << c.what;
            EXPECT_EQ(run.types(), "") << c.what;
        });
        // Holds for the two refused ports as well: connect checks the port before it makes a
        // stream, so there is nothing to clean up after the error.
        EXPECT_FALSE(run.player()->globals().asyncManager().hasObjectsOf(run.player())) << c.what << ": no stream was made";
    }
}

TEST(SocketScript, SandboxRefusals)
{
    struct Case {
        const char* url;
        const char* member;
        const char* expected;
    };
    // The URL decides the refusal: a file: movie may not connect to this host at all, and remote
    // content may not read the connection's addresses. The same kind of read from application
    // content gives null or 0 in the cases above instead of raising.
    const Case cases[] = {
        {"file:///tmp/lab.qvx", "connect", "#2010"},
        {"http://example.com/lab.qvx", "remoteAddress", "#3205"},
        {"http://example.com/lab.qvx", "localPort", "#3205"},
    };
    for (const Case& c : cases) {
        SocketScriptRun run(c.url);
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            Atom s = run.socket();
            // connect has to be called, while the other members are properties and are read. Both
            // ways give "#" and the number for an error, so one comparison serves all cases.
            const std::string got = std::string(c.member) == "connect"
                ? run.call(s, "connect", {run.text("127.0.0.1"), run.number(80)})
                : run.get(s, c.member);
            EXPECT_EQ(got, c.expected) << c.url << " " << c.member;
        });
        EXPECT_FALSE(run.player()->globals().asyncManager().hasObjectsOf(run.player())) << c.url;
    }
}

TEST(SocketScript, APeerCloseGivesExactlyOneCloseAndEndsTheSocket)
{
    qnet::testing::Listener listener("127.0.0.1", false);
    ASSERT_GE(listener.descriptor(), 0);
    SocketScriptRun run;
    Atom s = qorex::kNullObjectAtom;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        s = run.socket();
        run.call(s, "connect", {run.text("127.0.0.1"), run.number(listener.port())});
    });
    // Returns only after the script has seen the connection, so connect is already in the log
    // before any data or close can be.
    int peer = acceptOne(run, listener, s);
    ASSERT_GE(peer, 0);
    // Data and close follow each other directly, so the player may find both waiting. The bytes
    // must still be announced before the close is.
    ASSERT_EQ(::write(peer, "abc", 3), 3);
    ::close(peer);
    ASSERT_TRUE(run.pumpUntil([&] { return run.types().find("close") != std::string::npos; })) << run.types();
    // Twenty more ticks on a socket that has ended: a close reported again on a later tick would
    // show up in the exact list below.
    for (int i = 0; i < 20; ++i)
        run.service();
    run.bound.enter([&] {
        EXPECT_EQ(run.types(), "connect,socketData,close");
        EXPECT_EQ(run.get(s, "connected"), "false");
        // The attempt went with the close: its unread bytes too.
        EXPECT_EQ(run.get(s, "bytesAvailable"), "#2002");
        EXPECT_EQ(run.call(s, "close"), "#2002");
    });
}

TEST(SocketScript, ReadsAreOnePerTickAndSmallForVersionEightContent)
{
    struct Case {
        int32_t version;
        std::vector<std::string> pieces;
    };
    // The same 5000 bytes for both versions. Version 8 content gets them in reads of at most 1024:
    // four full ones and the remaining 904. Version 13 content gets them in a single read.
    const Case cases[] = {
        {8, {"1024", "1024", "1024", "1024", "904"}},
        {13, {"5000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        qnet::testing::Listener listener("127.0.0.1", false);
        ASSERT_GE(listener.descriptor(), 0);
        SocketScriptRun run("app:/lab.qvx", c.version);
        Atom s = qorex::kNullObjectAtom;
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            s = run.socket();
            run.call(s, "connect", {run.text("127.0.0.1"), run.number(listener.port())});
        });
        int peer = acceptOne(run, listener, s);
        ASSERT_GE(peer, 0);
        const std::string burst(5000, 'x');
        // On loopback the bytes are in the socket's queue once write returns.
        ASSERT_EQ(::write(peer, burst.data(), burst.size()), ssize_t(burst.size()));
        std::vector<std::string> pieces;
        // Three ticks more than there are pieces, 8 for version 8 and 4 for version 13, to show
        // that nothing follows the last one.
        for (size_t tick = 0; tick < c.pieces.size() + 3; ++tick) {
            // The count before the tick is also the index of the event that the tick may add,
            // which is how the new piece is picked out below.
            size_t had = 0;
            run.bound.enter([&] { had = run.events(); });
            run.service();
            run.bound.enter([&] {
                ASSERT_LE(run.events(), had + 1) << "at most one read a tick";
                if (run.events() == had + 1)
                    pieces.push_back(run.get(run.event(had), "bytesLoaded"));
            });
        }
        // Comparing the whole list fixes the sizes, their order and the number of reads together.
        EXPECT_EQ(pieces, c.pieces) << "one piece on each consecutive tick";
        ::close(peer);
    }
}

TEST(SocketScript, AConnectThatNeverAnswersFailsFifteenSecondsAfterItBegan)
{
    // With 'true' the listener's backlog is full, so a connect to it stays unanswered instead of
    // being accepted or refused.
    qnet::testing::Listener listener("127.0.0.1", true);
    ASSERT_GE(listener.descriptor(), 0);
    SocketScriptRun run;
    Atom s = qorex::kNullObjectAtom;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        s = run.socket();
        // The script's own time-out is far off: the stream's decides.
        EXPECT_EQ(run.put(s, "timeout", run.number(600000)), "");
        run.call(s, "connect", {run.text("127.0.0.1"), run.number(listener.port())});
    });
    // The connect began at 0 on the manual clock, so this is exactly 15 seconds later. The limit
    // has to be passed and not just reached: the ticks here must report nothing.
    run.clockTo(15000);
    for (int i = 0; i < 5; ++i)
        run.service();
    run.bound.enter([&] { EXPECT_EQ(run.types(), "") << "not yet at 15,000 ms"; });
    // The next 10 ms step of the clock is the first past the limit, and a single service tick must
    // be enough to report the failure.
    run.clockTo(15010);
    run.service();
    run.bound.enter([&] {
        ASSERT_EQ(run.types(), "ioError");
        EXPECT_EQ(run.get(run.event(0), "errorID"), "2031");
        EXPECT_EQ(run.get(s, "connected"), "false");
    });
    // The same tick deleted the stream while its connect thread still
    // waits: the stream left the thread its share and did not wait for it.
    EXPECT_FALSE(run.player()->globals().asyncManager().hasObjectsOf(run.player()));
}

TEST(SocketScript, ClosingWhileTheConnectRunsReportsItFailedFromInsideClose)
{
    // The full backlog keeps the connect running for the whole test, so close is sure to meet it
    // unfinished.
    qnet::testing::Listener listener("127.0.0.1", true);
    ASSERT_GE(listener.descriptor(), 0);
    SocketScriptRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom s = run.socket();
        run.call(s, "connect", {run.text("127.0.0.1"), run.number(listener.port())});
        EXPECT_EQ(run.types(), "");
        EXPECT_EQ(run.call(s, "close"), "undefined");
        // No service tick has run since close was called, so the ioError was dispatched from
        // within it. Closing an established connection gives no such event.
        EXPECT_EQ(run.types(), "ioError");
        // The first close already ended the attempt, so a second finds nothing to close and
        // raises.
        EXPECT_EQ(run.call(s, "close"), "#2002");
    });
}

TEST(SocketScript, ReadingMoreThanIsThereRaisesAndConsumesNothing)
{
    if (!qnet::testing::SocatEcho::available())
        GTEST_SKIP() << "socat is not installed";
    qnet::testing::SocatEcho echo("127.0.0.1");
    ASSERT_NE(echo.port(), 0);
    SocketScriptRun run;
    Atom s = qorex::kNullObjectAtom;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        s = run.socket();
        run.call(s, "connect", {run.text("127.0.0.1"), run.number(echo.port())});
        // Three different bytes, so that the values read at the end show which bytes were left in
        // the buffer and in what order.
        for (int b : {1, 2, 3})
            run.call(s, "writeByte", {run.number(b)});
    });
    ASSERT_TRUE(run.pumpUntil([&] { return run.get(s, "bytesAvailable") == "3"; }));
    run.bound.enter([&] {
        // An int needs 4 bytes and only 3 are there. The read must fail as a whole: taking the 3
        // before raising would lose them for later reads.
        EXPECT_EQ(run.call(s, "readInt"), "#2030");
        EXPECT_EQ(run.get(s, "bytesAvailable"), "3");
        EXPECT_EQ(run.call(s, "readUTFBytes", {run.number(4)}), "#2030");
        // Bytes 1 and 2 in big-endian order give 258, and the 3 is left for readByte. Both failed
        // reads therefore left the position at the first byte.
        EXPECT_EQ(run.call(s, "readUnsignedShort"), std::to_string(0x0102));
        EXPECT_EQ(run.call(s, "readByte"), "3");
    });
}

// A stream that records what it is told.
class RecordingStream final : public TCPSocketStream {
public:
    using TCPSocketStream::TCPSocketStream;
    // Appends, because a stream may deliver its data in several pieces. A call that carries an
    // error adds nothing to 'received'.
    void onData(int32_t error, const uint8_t* bytes, uint32_t length) override
    {
        if (!error)
            received.append(reinterpret_cast<const char*>(bytes), length);
    }
    // Each report leaves a word and a comma, so an empty 'reports' proves that there was no call
    // at all, neither for success nor for failure.
    void onConnect(bool failed) override { reports += failed ? "failed," : "connected,"; }
    std::string received;
    std::string reports;
};

TEST(SocketScript, AnAcceptedConnectionIsConnectedAndReadsAtTheNextTick)
{
    qnet::testing::Listener listener("127.0.0.1", false);
    ASSERT_GE(listener.descriptor(), 0);
    SocketScriptRun run;
    int peer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int accepted = ::accept(listener.descriptor(), nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    // Built from a descriptor that is already connected, so the stream starts in the connected
    // state and never passes through connect.
    auto owned = std::make_unique<RecordingStream>(run.player(), accepted);
    // Kept because adopt takes the unique_ptr. The pointer is good only as long as the manager
    // keeps the stream, which it does here since neither side closes before the last check.
    RecordingStream* stream = owned.get();
    EXPECT_EQ(stream->state(), ASyncStream::kConnected);
    EXPECT_EQ(stream->connect("127.0.0.1", 1), false) << "only a closed stream connects";
    // The manager must own the stream before the next tick, since it is through the manager's
    // streams that the service finds work to do.
    run.player()->globals().asyncManager().adopt(std::move(owned));
    ASSERT_EQ(::write(peer, "ping", 4), 4);
    // One tick has to be enough: no connect step comes before the first read of an accepted
    // connection.
    run.service();
    EXPECT_EQ(stream->received, "ping");
    EXPECT_EQ(stream->reports, "") << "no connect is reported for an accepted connection";
    stream->writeString("pong");
    run.service();
    char back[4] = {};
    // The peer's socket is blocking, so the poll bounds the wait: if the string never arrives the
    // test fails after 10 seconds instead of hanging in read.
    pollfd wait {peer, POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 10000), 1) << "the peer heard nothing of the written string within 10 s";
    ASSERT_EQ(::read(peer, back, sizeof back), 4);
    EXPECT_EQ(std::string(back, 4), "pong");
    ::close(peer);
}

TEST(SocketScript, AnIPHostIsReadAsThePolicyCheckReadsIt)
{
    if (!qnet::testing::SocatEcho::available())
        GTEST_SKIP() << "socat is not installed";
    qnet::testing::SocatEcho echo("127.0.0.1");
    ASSERT_NE(echo.port(), 0);
    SocketScriptRun run;
    Atom s = qorex::kNullObjectAtom;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        s = run.socket();
        // Decimal parts with leading zeros: 127.0.0.1, never octal.
        run.call(s, "connect", {run.text("0127.000.000.001"), run.number(echo.port())});
    });
    ASSERT_TRUE(run.pumpUntil([&] { return run.get(s, "connected") == "true"; })) << run.types();
    run.bound.enter([&] {
        // The address comes back without its padding. Read as octal, the first part 0127 would
        // have been 87, and the connect would have gone to another host than the one the policy
        // check had approved.
        EXPECT_EQ(run.get(s, "remoteAddress"), "127.0.0.1");
        EXPECT_EQ(run.get(s, "remotePort"), std::to_string(echo.port()));
        EXPECT_EQ(run.get(s, "localAddress"), "127.0.0.1");
    });
}

} // namespace
} // namespace coreplayer::test
