// A Socket's connection and the stream that owns it: the two factories,
// the settings a new connection starts with, an accepted connection that is
// connected from the start without a connect event, and a closed pair that
// the manager frees once. Real loopback sockets throughout.

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "net/script/sockets/SocketNatives.h"
#include "tests/net/script/sockets/SocketScriptRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using qorex::Endian;
using qorex::SocketImpl;
using qorex::SocketImplLink;
using qorex::SocketObject;

// A client connected to 'listener' and the accepted end; -1 on failure.
struct LoopbackPair {
    // Both descriptors start at -1 and keep it when their step is not reached, so a test needs to
    // check only 'accepted': it is set last and is valid only if the connect succeeded too.
    int client = -1;
    int accepted = -1;
    explicit LoopbackPair(const qnet::testing::Listener& listener)
    {
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(listener.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return;
        // Accepting after the connect on the same thread does not deadlock: the kernel completes a
        // loopback handshake from the listener's queue, so connect returns before anyone accepts.
        accepted = ::accept4(listener.descriptor(), nullptr, nullptr, SOCK_CLOEXEC);
    }
    // Closes the client end alone. The accepted descriptor is handed to a SocketObject by the
    // test, and closing its number here as well could hit an unrelated descriptor that had reused
    // it.
    ~LoopbackPair()
    {
        if (client >= 0)
            ::close(client);
    }
};

TEST(SocketConnection, ANewConnectionStartsBigEndianWithEncodingThreeUntilItsOwnerCopiesIn)
{
    SocketScriptRun run;
    ASSERT_TRUE(run.load());
    run.bound.enter([&] {
        Atom s = run.socket();
        // Both settings are moved off the values a connection starts with, so the checks below can
        // tell a connection's own defaults from values copied out of the owner.
        EXPECT_EQ(run.put(s, "endian", run.text("littleEndian")), "");
        EXPECT_EQ(run.put(s, "objectEncoding", run.number(0)), "");
        auto* owner = qorex::atomPointer<SocketObject>(s);
        for (bool secure : { false, true }) {
            SCOPED_TRACE(secure ? "secure" : "plain");
            SocketImpl* connection = SocketImpl::create(run.player(), *owner, secure);
            ASSERT_NE(connection, nullptr);
            EXPECT_EQ(connection->objectEncoding(), 3u);
            EXPECT_EQ(connection->endian(), Endian::Big);
            EXPECT_EQ(connection->owner(), owner);
            coreplayer::TCPSocketStream* stream = connection->stream();
            ASSERT_NE(stream, nullptr);
            EXPECT_EQ(stream->state(), ASyncStream::kClosed);
            // Compared with 'secure' in both directions: the secure round must give a TLS stream
            // and the plain round must not.
            EXPECT_EQ(dynamic_cast<coreplayer::TLSSocketStream*>(stream) != nullptr, secure);
            // A cross-cast from the stream to its link to the connection. The stream and the
            // SocketImpl must lead to each other, since deleting the stream is what ends both.
            auto* link = dynamic_cast<SocketImplLink*>(stream);
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->impl(), connection);
            // Never handed to the owner: freeing the stream frees its connection.
            delete stream;
        }
        // The two connections knew their owner, but the owner was never pointed at them, so
        // deleting their streams leaves it nothing dangling.
        EXPECT_EQ(owner->impl(), nullptr);
        // A connect builds one through the factory and copies the settings in.
        EXPECT_EQ(run.call(s, "connect", { run.text("127.0.0.1"), run.number(9) }), "undefined");
        // Checked in the same entry as the connect, before any service tick, so whether anything
        // answers at that port does not matter.
        ASSERT_NE(owner->impl(), nullptr);
        EXPECT_EQ(owner->impl()->endian(), Endian::Little);
        EXPECT_EQ(owner->impl()->objectEncoding(), 0u);
        EXPECT_EQ(run.call(s, "close"), "undefined");
    });
}

TEST(SocketConnection, AnAcceptedConnectionIsConnectedWithoutAConnectEventAndItsClosedStreamIsFreedOnce)
{
    qnet::testing::Listener listener("127.0.0.1", false);
    ASSERT_GE(listener.descriptor(), 0);
    LoopbackPair pair(listener);
    ASSERT_GE(pair.accepted, 0);
    SocketScriptRun run;
    ASSERT_TRUE(run.load());
    Atom s = qorex::kNullObjectAtom;
    SocketObject* owner = nullptr;
    int32_t streamId = 0;
    run.bound.enter([&] {
        s = run.socket();
        // Set before the descriptor is attached, because the settings are copied into the
        // connection at that moment.
        EXPECT_EQ(run.put(s, "endian", run.text("littleEndian")), "");
        owner = qorex::atomPointer<SocketObject>(s);
        owner->attachAcceptedSocket(pair.accepted);
        ASSERT_NE(owner->impl(), nullptr);
        EXPECT_EQ(owner->impl()->endian(), Endian::Little);
        EXPECT_EQ(owner->impl()->stream()->state(), ASyncStream::kConnected);
        // The id is kept rather than the stream pointer: close clears owner->impl() and the stream
        // is deleted later, while an id can still be looked up after that.
        streamId = owner->impl()->stream()->id();
        EXPECT_EQ(run.get(s, "connected"), "true");
    });
    for (int i = 0; i < 5; ++i)
        run.service();
    run.bound.enter([&] { EXPECT_EQ(run.types(), "") << "no connect report for an accepted connection"; });

    // The value 1 with its low byte first. Read big-endian the same four bytes would give
    // 16777216, so readInt proves which order the connection took.
    ASSERT_EQ(::write(pair.client, "\x01\x00\x00\x00", 4), 4);
    ASSERT_TRUE(run.pumpUntil([&] { return run.get(s, "bytesAvailable") == "4"; })) << run.types();
    run.bound.enter([&] {
        EXPECT_EQ(run.types(), "socketData");
        EXPECT_EQ(run.call(s, "readInt"), "1") << "the owner's byte order";
        EXPECT_EQ(run.call(s, "close"), "undefined");
        // The owner lets go of the connection inside close, before the stream is deleted on a
        // later tick.
        EXPECT_EQ(owner->impl(), nullptr);
    });
    // The manager deletes the cancelled stream, and the connection with it.
    ASSERT_TRUE(run.pumpUntil([&] { return run.player()->globals().asyncManager().findActive(streamId) == nullptr; }));
    // Further ticks after the deletion, so that a stream the manager still held would be touched
    // or freed a second time here.
    for (int i = 0; i < 3; ++i)
        run.service();
    char byte = 0;
    // A result of 0 means an orderly end of the connection. With MSG_DONTWAIT a connection still
    // open would give -1 at once instead of blocking the test.
    EXPECT_EQ(::recv(pair.client, &byte, 1, MSG_DONTWAIT), 0) << "the peer sees the connection closed";
    run.bound.enter([&] {
        EXPECT_EQ(run.get(s, "connected"), "false");
        EXPECT_EQ(run.types(), "socketData") << "closing by script reports nothing";
    });
}

} // namespace
} // namespace coreplayer::test
