// XMLSocket against a plain loopback listener whose side the test writes
// byte by byte: messages split across reads and several in one read, the
// UTF-8 byte-order mark, the zero byte that send appends, the internal
// socket's events dispatched again from the XMLSocket, and a peer that
// never ends its message (17 MiB) closing the socket with "ioError". The
// legacy engine's stream against the same listener, through its owner seam.

#include "tests/net/script/sockets/SocketScriptRun.h"
#include "tests/net/script/sockets/PeerBytes.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/async/ASyncManager.h"
#include "net/script/xmlsocket/XMLSocketStream.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// The "data" texts of the log, joined by "|".
std::string messages(SocketScriptRun& run)
{
    std::string out;
    for (size_t i = 0, n = run.events(); i < n; ++i) {
        Atom event = run.event(i);
        if (run.get(event, "type") == "data")
            out += (out.empty() ? "" : "|") + run.get(event, "data");
    }
    return out;
}

class XMLSockets : public ::testing::Test {
protected:
    // Connects a new XMLSocket to the listener; the peer's descriptor.
    int connect()
    {
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            x = run.socket("makeXml");
            run.call(x, "connect", {run.text("127.0.0.1"), run.number(listener.port())});
        });
        peer = acceptOne(run, listener, x);
        return peer;
    }
    ~XMLSockets() override
    {
        if (peer >= 0)
            ::close(peer);
    }

    SocketScriptRun run;
    qnet::testing::Listener listener {"127.0.0.1", false};
    Atom x = qorex::kNullObjectAtom;
    int peer = -1;
};

TEST_F(XMLSockets, MessagesEndAtZeroBytesWhateverTheReadsAre)
{
    ASSERT_GE(connect(), 0);
    run.bound.enter([&] { EXPECT_EQ(run.types(), "connect"); });
    sendAll(peer, std::string("a\0bc", 4));
    ASSERT_TRUE(run.pumpUntil([&] { return messages(run) == "a"; })) << run.types();
    sendAll(peer, std::string("d\0", 2));
    ASSERT_TRUE(run.pumpUntil([&] { return messages(run) == "a|bcd"; })) << messages(run);
    // Several in one read, an empty one, and a byte-order mark dropped.
    sendAll(peer, std::string("x\0\0\xEF\xBB\xBFh\xC3\xA9\0", 10));
    ASSERT_TRUE(run.pumpUntil([&] { return messages(run) == "a|bcd|x||h\xC3\xA9"; })) << messages(run);
    run.bound.enter([&] {
        // Each event is a DataEvent of the XMLSocket, not of its internal socket.
        Atom last = run.event(run.events() - 1);
        EXPECT_EQ(run.get(last, "bubbles"), "false");
        EXPECT_EQ(run.get(last, "cancelable"), "false");
        EXPECT_EQ(run.show(run.bound.call("get", {last, run.text("target")})), run.show(x));
        EXPECT_EQ(run.types(), "connect,data,data,data,data,data");
    });
}

TEST_F(XMLSockets, SendAppendsTheZeroByteAndRefusesNullAndUndefined)
{
    ASSERT_GE(connect(), 0);
    run.bound.enter([&] {
        EXPECT_EQ(run.call(x, "send", {run.text("<m>1</m>")}), "undefined");
        EXPECT_EQ(run.call(x, "send", {run.number(2.5)}), "undefined");
        EXPECT_EQ(run.call(x, "send", {qorex::kNullObjectAtom}), "#1009");
        EXPECT_EQ(run.call(x, "send", {qorex::kUndefinedAtom}), "#1010");
        EXPECT_EQ(run.get(x, "connected"), "true");
    });
    std::string got;
    ASSERT_TRUE(run.pumpUntil([&] {
        got += received(peer);
        return got.size() >= 13;
    }));
    EXPECT_EQ(got, std::string("<m>1</m>\0" "2.5\0", 13));
    // The peer's close reaches the XMLSocket as its own "close".
    ::close(peer);
    peer = -1;
    ASSERT_TRUE(run.pumpUntil([&] { return run.types() == "connect,close"; })) << run.types();
    run.bound.enter([&] { EXPECT_EQ(run.get(x, "connected"), "false"); });
}

TEST_F(XMLSockets, AMessageThatNeverEndsClosesTheSocketAtTheCap)
{
    ASSERT_GE(connect(), 0);
    // 17 MiB without a zero byte, from a thread: the socket's buffers fill
    // long before the XMLSocket has read it all.
    std::thread writer([peer = peer] {
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 17; ++i)
            if (::send(peer, block.data(), block.size(), MSG_NOSIGNAL) != ssize_t(block.size()))
                return;
    });
    const bool ended = run.pumpUntil([&] { return run.types() != "connect"; });
    ::shutdown(peer, SHUT_RDWR);
    writer.join();
    ASSERT_TRUE(ended);
    run.bound.enter([&] {
        EXPECT_EQ(run.types(), "connect,ioError");
        EXPECT_EQ(run.get(run.event(1), "errorID"), "2031");
        EXPECT_EQ(run.get(x, "connected"), "false");
        EXPECT_EQ(messages(run), "");
    });
}

TEST(XMLSocketScript, ARefusedConnectIsTheInternalSocketsIoError)
{
    SocketScriptRun run;
    const uint16_t nobody = qnet::testing::freePort("127.0.0.1");
    Atom x = qorex::kNullObjectAtom;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        x = run.socket("makeXml");
        EXPECT_EQ(run.get(x, "timeout"), "20000");
        EXPECT_EQ(run.put(x, "timeout", run.number(100)), "");
        EXPECT_EQ(run.get(x, "timeout"), "250");
        // Before any connect, send is the internal socket's IOError.
        EXPECT_EQ(run.call(x, "send", {run.text("early")}), "#2002");
        run.call(x, "connect", {run.text("127.0.0.1"), run.number(nobody)});
    });
    ASSERT_TRUE(run.pumpUntil([&] { return run.events() > 0; }));
    run.bound.enter([&] {
        EXPECT_EQ(run.types(), "ioError");
        EXPECT_EQ(run.get(run.event(0), "errorID"), "2031");
    });
}

} // namespace
} // namespace coreplayer::test

namespace coreplayer::test {
namespace {

// What a legacy XML socket's owner hears.
class RecordingOwner final : public XMLSocketOwner {
public:
    void xmlSocketConnected(bool success) override { log.push_back(success ? "connected" : "failed"); }
    void xmlSocketData(const std::string& text) override { log.push_back("data " + text); }
    void xmlSocketClosed() override { log.push_back("closed"); }
    std::vector<std::string> log;
};

struct LegacyRun {
    explicit LegacyRun(int32_t contentVersion) : run("app:/lab.qvx", contentVersion) { }
    // A stream of the player connecting to the listener, and the peer's end.
    XMLSocketStream& connect()
    {
        auto* made = new XMLSocketStream(run.player(), owner, false);
        run.player()->globals().asyncManager().adopt(std::unique_ptr<ASyncObject>(made));
        EXPECT_FALSE(made->sendMessage({"too early"}));
        EXPECT_TRUE(made->connect("127.0.0.1", listener.port()));
        EXPECT_TRUE(run.pumpUntil([&] { return !owner.log.empty(); }));
        for (int i = 0; i < 10000 && peer < 0; ++i) {
            if (listener.hasPendingConnection())
                peer = ::accept(listener.descriptor(), nullptr, nullptr);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return *made;
    }
    ~LegacyRun()
    {
        if (peer >= 0)
            ::close(peer);
    }
    SocketScriptRun run;
    RecordingOwner owner;
    qnet::testing::Listener listener {"127.0.0.1", false};
    int peer = -1;
};

TEST(LegacyXMLSocketStream, MessagesAreDecodedFromVersion6On)
{
    struct Case {
        int32_t version;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {13, {"connected", "data a", "data bcd", "data A", "data h\xC3\xA9"}},
        {5, {"connected", "data a", "data bcd", "data \xFF\xFE" "A", "data h\xC3\xA9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        LegacyRun legacy(c.version);
        XMLSocketStream& stream = legacy.connect();
        ASSERT_GE(legacy.peer, 0);
        sendAll(legacy.peer, std::string("a\0bc", 4));
        ASSERT_TRUE(legacy.run.pumpUntil([&] { return legacy.owner.log.size() == 2; }));
        sendAll(legacy.peer, std::string("d\0\xFF\xFE" "A\0h\xC3\xA9\0", 10));
        ASSERT_TRUE(legacy.run.pumpUntil([&] { return legacy.owner.log.size() == 5; }));
        EXPECT_EQ(legacy.owner.log, c.expected);
        // A send is the texts and one zero byte.
        EXPECT_TRUE(stream.sendMessage({"<x/>", "y"}));
        std::string got;
        ASSERT_TRUE(legacy.run.pumpUntil([&] {
            got += received(legacy.peer);
            return got.size() >= 6;
        }));
        EXPECT_EQ(got, std::string("<x/>y\0", 6));
    }
}

TEST(LegacyXMLSocketStream, AMessageThatNeverEndsClosesTheConnection)
{
    LegacyRun legacy(13);
    legacy.connect();
    ASSERT_GE(legacy.peer, 0);
    std::thread writer([peer = legacy.peer] {
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 17; ++i)
            if (::send(peer, block.data(), block.size(), MSG_NOSIGNAL) != ssize_t(block.size()))
                return;
    });
    const bool ended = legacy.run.pumpUntil([&] { return legacy.owner.log.size() > 1; });
    ::shutdown(legacy.peer, SHUT_RDWR);
    writer.join();
    ASSERT_TRUE(ended);
    // The stream has closed (the manager deletes it): nothing more is heard.
    for (int tick = 0; tick < 3; ++tick)
        legacy.run.service();
    EXPECT_EQ(legacy.owner.log, (std::vector<std::string> {"connected", "closed"}));
}

} // namespace
} // namespace coreplayer::test
