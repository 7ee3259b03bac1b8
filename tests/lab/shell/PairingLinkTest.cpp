// The position, the relay link and the WebSocket client's failures on the
// lab's harness (no network is serviced here): positions handed to Geometer's update handler as the
// sensor's events, the link's connect rules, what it hands the receiver,
// and the pairing's delayed check on the manual clock.

#include "tests/lab/LabHarness.h"

#include "scriptblocks/lab/classes/Geometer.h"
#include "scriptblocks/lab/classes/WebSocket.h"
#include "scriptblocks/lab/classes/WebSocketEvent.h"
#include "scriptblocks/lab/classes/WSocket.h"
#include "scriptblocks/lab/classes/ZivUru.h"
#include "scriptblocks/player/ids/GeolocationEventIds.h"

#include "lab/model/support/LabScript.h"
#include "lab/shell/scene/SceneDriver.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::ClassClosure;
using qorex::script::Env;

// The state these tests read and set lives in static slots on the class, so each helper looks the
// class up in the env it is given. A closure from one harness run has no place in another.
ClassClosure* geometer(Env env) { return script::blockClass(env, ids::classes::Geometer::names::self); }
ClassClosure* relay(Env env) { return script::blockClass(env, ids::classes::WSocket::names::self); }
ClassClosure* pairing(Env env) { return script::blockClass(env, ids::classes::ZivUru::names::self); }

// Builds the event with its type, two false flags, then latitude and longitude, and calls the
// handler directly, so its effects can be read as soon as this returns. Latitude comes first here,
// while the address and the text sent over the link put longitude first.
void position(Env env, double latitude, double longitude)
{
    Atom event = script::playerInstance(env, qorex::scriptblocks::player::classes::GeolocationEvent::id,
                                        {script::textAtom(env, "update"), qorex::kFalseAtom, qorex::kFalseAtom, script::toAtom(env, latitude),
                                         script::toAtom(env, longitude)});
    ids::GeometerBodies::static_geoUpdateHandler(env, geometer(env), qorex::atomPointer<qorex::OxmObject>(event));
}

// A null slot reads as "", so a test can ask for "no relay chosen yet" without handling null
// itself.
std::string server(Env env)
{
    qorex::String* s = ids::WSocketStaticSlots::get_server(relay(env));
    return s ? script::utf8(s) : std::string();
}

TEST(Geometer, BothAxesMustMove)
{
    LabHarness().run([](Env env, const LabHarness::Clock&) {
        ids::GeometerStaticSlots::set_la(geometer(env), 47.25);
        ids::GeometerStaticSlots::set_lo(geometer(env), 8.5);
        // Each case is measured from (47.25, 8.5). A move of 0.001 on one axis does not make up
        // for 0.0001 on the other, while 0.0006 on both is enough in either direction. NAN is
        // never far, since a comparison with it is false.
        const struct {
            double la, lo;
            bool far;
        } cases[] = {{47.251, 8.5001, false}, {47.2501, 8.501, false}, {47.2506, 8.5006, true}, {47.2494, 8.4994, true}, {47.25, 8.5, false},
                     {NAN, 9, false}};
        for (const auto& c : cases)
            EXPECT_EQ(ids::GeometerBodies::static_farEnough(env, geometer(env), c.la, c.lo), c.far) << c.la << " " << c.lo;
    });
}

TEST(Geometer, TheFirstPositionAsksForARelayLaterOnesGoOverTheLink)
{
    LabHarness().run([](Env env, const LabHarness::Clock&) {
        ClassClosure* g = geometer(env);
        // The slot starts as NaN, not 0, so the test writes (0, 0) itself to reach the state in
        // which the first position is awaited.
        EXPECT_TRUE(std::isnan(ids::GeometerStaticSlots::get_la(g)));
        ids::GeometerStaticSlots::set_la(g, 0);
        ids::GeometerStaticSlots::set_lo(g, 0);
        // Not a position, and positions near the equator or the meridian, are never taken at (0, 0).
        for (auto [la, lo] : {std::pair<double, double> {NAN, 8.5}, std::pair<double, double> {47.25, NAN}, std::pair<double, double> {0.0004, 8.5}, std::pair<double, double> {47.25, -0.0004}})
            position(env, la, lo);
        // Four positions were refused. In the last two one axis is far from 0, but the other is
        // only 0.0004 away on either side, and that is enough to refuse them.
        EXPECT_FALSE(ids::GeometerStaticSlots::get_entryRequested(g));
        EXPECT_EQ(server(env), "");
        // The first usable one chooses the relay and connects with it in the address; then (0, 0) again.
        position(env, 47.25, 8.5);
        EXPECT_TRUE(ids::GeometerStaticSlots::get_entryRequested(g));
        EXPECT_EQ(server(env), "127.0.0.1:8080");
        // Choosing the relay and connecting both happen inside the one handler call: no clock is
        // run between the position and these checks.
        EXPECT_TRUE(ids::WSocketStaticSlots::get_Got(relay(env)));
        Atom socket = ids::WSocketStaticSlots::get_websocket(relay(env));
        ASSERT_TRUE(qorex::isObjectAtom(socket));
        // The query carries the position just handed in, longitude first, although the stored
        // slots read 0 again afterwards.
        EXPECT_EQ(script::utf8(qorex::script::toString(env, script::getNamed(env, socket, "uri"))), "ws://127.0.0.1:8080?longitude=8.5&latitude=47.25");
        // The return to (0, 0) matters for the next step: 47.2501, 8.5001 is only 0.0001 from the
        // position just used, yet it is taken because it is measured from 0.
        EXPECT_EQ(ids::GeometerStaticSlots::get_la(g), 0);
        EXPECT_EQ(ids::GeometerStaticSlots::get_lo(g), 0);
        // The next is kept; with no link it goes nowhere, and getServer does not run again.
        position(env, 47.2501, 8.5001);
        EXPECT_EQ(ids::GeometerStaticSlots::get_la(g), 47.2501);
        // Comparing with the earlier atom shows that the same WebSocket object is still in place,
        // not a new one with an equal address.
        EXPECT_EQ(ids::WSocketStaticSlots::get_websocket(relay(env)), socket);
        // Connected (and open for the pairing), a position goes out as "<lo>geo<la>".
        lab::scene::recordPairing(env);
        // No network is serviced, so the flag is set by hand to make the handler treat the link as
        // up.
        ids::WSocketStaticSlots::set_isConnected(relay(env), true);
        // Measured from the kept (47.2501, 8.5001), both axes move by 0.0010, so this one is sent.
        position(env, 47.2511, 8.5011);
        position(env, 47.2512, 8.5011);   // the longitude did not move
        // The whole list is compared, so this also proves that the second position, with 0.0001 of
        // latitude and no longitude, sent nothing.
        EXPECT_EQ(lab::scene::pairingSent(env), std::vector<std::string> {"8.5011geo47.2511"});
    });
}

TEST(RelayLink, ConnectNeedsAnAddressAndRunsOnce)
{
    LabHarness().run([](Env env, const LabHarness::Clock&) {
        ClassClosure* link = relay(env);
        EXPECT_FALSE(ids::WSocketBodies::static_getConnected(env, link));
        // With no server set, Connect must leave Got false. Had it set Got here, the later call
        // with an address would be refused as a repeat.
        ids::WSocketBodies::static_Connect(env, link);
        EXPECT_FALSE(ids::WSocketStaticSlots::get_Got(link));
        EXPECT_FALSE(qorex::isObjectAtom(ids::WSocketStaticSlots::get_websocket(link)));
        // Sending and closing without a WebSocket do nothing.
        ids::WSocketBodies::static_SendReq(env, link, script::textAtom(env, "x"));
        ids::WSocketBodies::static_Disconnect(env, link);
        // Nothing has to listen at this address: the test looks only at the WebSocket object and
        // the flags, not at a finished connection.
        ids::WSocketStaticSlots::set_server(link, script::newText(env, "127.0.0.1:9"));
        ids::WSocketBodies::static_Connect(env, link);
        EXPECT_TRUE(ids::WSocketStaticSlots::get_Got(link));
        Atom first = ids::WSocketStaticSlots::get_websocket(link);
        ASSERT_TRUE(qorex::isObjectAtom(first));
        // Got stays true whatever became of the first WebSocket.
        ids::WSocketBodies::static_Disconnect(env, link);
        ids::WSocketBodies::static_Connect(env, link);
        // The slot still holds the first object after Disconnect, and the second Connect returned
        // without building another because Got was set.
        EXPECT_EQ(ids::WSocketStaticSlots::get_websocket(link), first);
        // Having a WebSocket object is not the same as being connected: the answer is still false
        // because no connection was ever completed.
        EXPECT_FALSE(ids::WSocketBodies::static_getConnected(env, link));
    });
}

// A "message" event of the link's WebSocket carrying 'message'.
Atom messageEvent(Env env, Atom message)
{
    // The event is constructed with its type alone; the message goes in afterwards through the
    // slot, where the link's handler finds it.
    Atom event = qorex::script::construct(env, script::blockClass(env, ids::classes::WebSocketEvent::names::self)->atom(), {script::textAtom(env, "message")});
    ids::WebSocketEventSlots::set_message(qorex::atomPointer<qorex::OxmObject>(event), message);
    return event;
}

TEST(RelayLink, TextReachesTheReceiverBinaryIsOnlyTraced)
{
    LabHarness().run([](Env env, const LabHarness::Clock&) {
        ClassClosure* link = relay(env);
        ids::ZivUruBodies::static_init(env, pairing(env));
        // A message, then the frame loop's turn of the relay's inbox.
        auto receive = [&](Atom message) {
            // The handler only queues the message. Without the Drain that follows, the receiver
            // would see nothing and the checks on isPaired would not test delivery.
            ids::WSocketBodies::static_handleWebSocketMessage(env, link, qorex::atomPointer<qorex::OxmObject>(messageEvent(env, message)));
            ids::WSocketBodies::static_Drain(env, link);
        };
        Atom bytes = qorex::script::construct(env, env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::ByteArray)->atom());
        // This message has binaryData and no utf8Data, so there is no word in it that could change
        // the pairing.
        receive(qorex::script::newObject(env, {script::textAtom(env, "type"), script::textAtom(env, "binary"), script::textAtom(env, "binaryData"), bytes}));
        EXPECT_FALSE(ids::ZivUruStaticSlots::get_isPaired(pairing(env)));
        receive(qorex::script::newObject(env, {script::textAtom(env, "type"), script::textAtom(env, "utf8"), script::textAtom(env, "utf8Data"),
                                               script::textAtom(env, "paired")}));
        EXPECT_TRUE(ids::ZivUruStaticSlots::get_isPaired(pairing(env)));
        // Words are compared exactly.
        receive(qorex::script::newObject(env, {script::textAtom(env, "type"), script::textAtom(env, "utf8"), script::textAtom(env, "utf8Data"),
                                               script::textAtom(env, "Unpaired")}));
        // isPaired was set by the message before, so a receiver that ignored case would have
        // cleared it on "Unpaired".
        EXPECT_TRUE(ids::ZivUruStaticSlots::get_isPaired(pairing(env)));
    });
}

// A flood from the relay waits in a bounded inbox: the frame loop takes a
// few a frame, in order, and what comes past the capacity is dropped and
// counted until the next frame logs it.
TEST(RelayLink, AFloodIsBoundedAndTakenAFewMessagesAFrame)
{
    LabHarness().run([](Env env, const LabHarness::Clock&) {
        ClassClosure* link = relay(env);
        ids::ZivUruBodies::static_init(env, pairing(env));
        Atom paired = qorex::script::newObject(env, {script::textAtom(env, "type"), script::textAtom(env, "utf8"), script::textAtom(env, "utf8Data"),
                                                     script::textAtom(env, "paired")});
        Atom unpaired = qorex::script::newObject(env, {script::textAtom(env, "type"), script::textAtom(env, "utf8"),
                                                       script::textAtom(env, "utf8Data"), script::textAtom(env, "unpaired")});
        // One "paired" followed by 99 "unpaired", with no Drain in between, so the inbox has to
        // deal with all 100 by itself.
        for (int i = 0; i < 100; ++i)
            ids::WSocketBodies::static_handleWebSocketMessage(env, link, qorex::atomPointer<qorex::OxmObject>(messageEvent(env, i == 0 ? paired : unpaired)));
        EXPECT_FALSE(ids::ZivUruStaticSlots::get_isPaired(pairing(env))) << "nothing is taken before the frame loop";
        auto inboxLength = [&] { return script::arrayLength(env, ids::WSocketStaticSlots::get_inbox(link)->atom()); };
        EXPECT_EQ(inboxLength(), 64u);
        // 100 messages arrived and 64 fit, which leaves 36 counted as dropped.
        EXPECT_EQ(ids::WSocketStaticSlots::get_dropped(link), 36);
        ids::WSocketBodies::static_Drain(env, link);
        // One turn takes four messages, 64 to 60. The same turn also resets the dropped count.
        EXPECT_EQ(inboxLength(), 60u);
        EXPECT_EQ(ids::WSocketStaticSlots::get_dropped(link), 0) << "logged and cleared";
        // The four taken are "paired" and three "unpaired". Taken in the opposite order, the turn
        // would have ended paired.
        EXPECT_FALSE(ids::ZivUruStaticSlots::get_isPaired(pairing(env))) << "\"paired\" first, then \"unpaired\"";
        // The remaining 60 messages at four a turn need exactly 15 turns.
        for (int frame = 0; frame < 15; ++frame)
            ids::WSocketBodies::static_Drain(env, link);
        EXPECT_EQ(inboxLength(), 0u);
    });
}

// Past the capacity the relay's pairing words are kept all the same, in
// their order, in the place of the newest other message: a lab flooded
// before its partner left does not stay paired.
TEST(RelayLink, APairingWordOutlastsAFlood)
{
    LabHarness().run([](Env env, const LabHarness::Clock&) {
        ClassClosure* link = relay(env);
        ids::ZivUruBodies::static_init(env, pairing(env));
        auto says = [&](const char* text) {
            Atom message = qorex::script::newObject(env, {script::textAtom(env, "type"), script::textAtom(env, "utf8"),
                                                          script::textAtom(env, "utf8Data"), script::textAtom(env, text)});
            ids::WSocketBodies::static_handleWebSocketMessage(env, link, qorex::atomPointer<qorex::OxmObject>(messageEvent(env, message)));
        };
        // Reads the queue as text without taking anything from it, so it can be called between
        // messages without changing what a later Drain delivers.
        auto inbox = [&] {
            std::vector<std::string> out;
            Atom list = ids::WSocketStaticSlots::get_inbox(link)->atom();
            for (uint32_t i = 0; i < script::arrayLength(env, list); ++i)
                out.push_back(script::utf8(qorex::script::toString(env, script::getIndexed(env, list, i))));
            return out;
        };
        says("paired");
        // Only 63 of these fit behind "paired"; the other 137 are dropped on arrival.
        for (int i = 0; i < 200; ++i)
            says("nothing");
        says("unpaired");
        says("paired");
        // "unpaired" pushes out the "nothing" at index 63 and goes to the end. "paired" then
        // pushes out the one at 62, which moves "unpaired" down to 62 and leaves "paired" at 63.
        // The first "paired" keeps its place at the front.
        std::vector<std::string> expected(64, "nothing");
        expected.front() = "paired";
        expected[62] = "unpaired";
        expected[63] = "paired";
        EXPECT_EQ(inbox(), expected);
        // 1 + 200 + 1 + 1 messages make 203, so 139 are counted: 137 that never got in and two
        // that were pushed out for a pairing word.
        EXPECT_EQ(ids::WSocketStaticSlots::get_dropped(link), 203 - 64);
        says("unpaired");
        // Indexes 62 and 63 now hold pairing words, so the newest other message is at 61. It goes,
        // the two words move down by one, and the new word is added last.
        expected.erase(expected.begin() + 61);
        expected.push_back("unpaired");
        EXPECT_EQ(inbox(), expected);
        // 64 messages at four a turn take 16 turns; the remaining four run on an empty inbox and
        // must do no harm.
        for (int frame = 0; frame < 20; ++frame)
            ids::WSocketBodies::static_Drain(env, link);
        EXPECT_TRUE(inbox().empty());
        EXPECT_FALSE(ids::ZivUruStaticSlots::get_isPaired(pairing(env))) << "the last word was \"unpaired\"";
    });
}

// A WebSocket of 'address' whose "connectionFail" goes to the relay link's
// own handler, which clears WSocket.isConnected (set here first).
Atom failingSocket(Env env, const char* address, uint32_t timeout)
{
    ClassClosure* link = relay(env);
    // Starting from true lets a test tell whether the failure event arrived, since the handler
    // turns the flag to false.
    ids::WSocketStaticSlots::set_isConnected(link, true);
    Atom socket = qorex::script::construct(env, script::blockClass(env, ids::classes::WebSocket::names::self)->atom(),
                                           {script::textAtom(env, address), script::textAtom(env, "*"), script::textAtom(env, "echo-protocol"),
                                            script::toAtom(env, timeout)});
    // The listener is added before the caller runs connect. A bad address fails inside that call,
    // so a listener added later would miss the event.
    qorex::script::callProperty(env, socket, qorex::script::Literal {"addEventListener"},
                                {script::textAtom(env, "connectionFail"), qorex::script::getProperty(env, link->atom(), ids::classes::WSocket::names::handleConnectionFail)});
    return socket;
}

TEST(WebSocketClient, BadAddressesFailAtOnce)
{
    LabHarness().run([](Env env, const LabHarness::Clock&) {
        // One address has a scheme that is not a WebSocket's, the other two have port 0. No clock
        // is run, so the failure must be reported before connect returns.
        for (const char* address : {"http://127.0.0.1:9/", "ws://127.0.0.1:0/", "wss://127.0.0.1:0/"}) {
            Atom socket = failingSocket(env, address, 10000);
            qorex::script::callProperty(env, socket, qorex::script::Literal {"connect"});
            EXPECT_FALSE(ids::WSocketStaticSlots::get_isConnected(relay(env))) << address;
            EXPECT_FALSE(qorex::script::toBoolean(env, script::getNamed(env, socket, "connected"))) << address;
        }
    });
}

TEST(WebSocketClient, SecureLinksRunOverASecureSocket)
{
    LabHarness().run([](Env env, const LabHarness::Clock&) {
        ClassClosure* secure = qorex::atomPointer<ClassClosure>(script::optionalDefinition(env, "zolvo.net.SecureSocket"));
        ASSERT_NE(secure, nullptr);
        // The two addresses differ only in their scheme, so the scheme alone must decide which
        // kind of socket is made.
        for (const auto& [address, overTls] : {std::pair {"wss://127.0.0.1:9/", true}, std::pair {"ws://127.0.0.1:9/", false}}) {
            Atom socket = failingSocket(env, address, 10000);
            qorex::script::callProperty(env, socket, qorex::script::Literal {"connect"});
            // Nothing has failed yet: the connection is being made.
            EXPECT_TRUE(ids::WSocketStaticSlots::get_isConnected(relay(env))) << address;
            Atom made = ids::WebSocketSlots::get_m_socket(qorex::atomPointer<qorex::OxmObject>(socket));
            ASSERT_TRUE(qorex::isObjectAtom(made)) << address;
            EXPECT_EQ(secure->isType(made), overTls) << address;
            // Ends this attempt before the next round, which sets and reads the same isConnected
            // flag.
            qorex::script::callProperty(env, socket, qorex::script::Literal {"close"}, {qorex::kFalseAtom});
        }
    });
}

TEST(WebSocketClient, AServerThatNeverAnswersTimesOut)
{
    // A loopback listener that takes connections and says nothing.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, which asks the system for any free one. getsockname then reads back the
    // real number; an address still saying port 0 would fail at once and not test the timeout.
    sockaddr_in where {};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    // The system completes connections into the backlog without accept being called, so the client
    // gets its TCP connection but no reply to its handshake.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t size = sizeof where;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &size), 0);
    const std::string address = "ws://127.0.0.1:" + std::to_string(ntohs(where.sin_port)) + "/";
    LabHarness().run([&](Env env, const LabHarness::Clock& runTo) {
        Atom socket = failingSocket(env, address.c_str(), 10000);
        qorex::script::callProperty(env, socket, qorex::script::Literal {"connect"});
        // The limit is 10000 ms, so the link must still count as up 10 ms before it and as failed
        // 10 ms after it.
        runTo(9990);
        EXPECT_TRUE(ids::WSocketStaticSlots::get_isConnected(relay(env)));
        runTo(10010);
        EXPECT_FALSE(ids::WSocketStaticSlots::get_isConnected(relay(env)));
    });
    ::close(listener);
}

TEST(Pairing, TheDelayedCheckSendsOrReconnects)
{
    LabHarness().run([](Env env, const LabHarness::Clock& runTo) {
        ClassClosure* link = relay(env);
        ClassClosure* z = pairing(env);
        // Connected: 500 ms after the reconnect, "check" goes out.
        lab::scene::recordPairing(env);
        ids::ZivUruBodies::static_Reconnect(env, z);
        // The times given to runTo are points on one clock, not lengths: the check is due at 500,
        // so 490 is just before it and 510 just after.
        runTo(490);
        EXPECT_TRUE(lab::scene::pairingSent(env).empty());
        runTo(510);
        EXPECT_EQ(lab::scene::pairingSent(env), std::vector<std::string> {"check"});
        // Down: the pairing is dropped and a new WebSocket is started.
        ids::WSocketStaticSlots::set_websocket(link, qorex::kNullObjectAtom);
        // Got is set as after an earlier Connect, which would make a plain Connect do nothing. A
        // new WebSocket below therefore shows that the check gets past that guard.
        ids::WSocketStaticSlots::set_Got(link, true);
        ids::WSocketStaticSlots::set_server(link, script::newText(env, "127.0.0.1:9"));
        ids::ZivUruBodies::static_Reconnect(env, z);
        // This Reconnect was called at 510, so its check is due at 1010.
        runTo(1020);
        EXPECT_FALSE(ids::ZivUruStaticSlots::get_isPaired(z));
        EXPECT_TRUE(ids::WSocketStaticSlots::get_Got(link));
        EXPECT_TRUE(qorex::isObjectAtom(ids::WSocketStaticSlots::get_websocket(link)));
        // A check that finds the pairing closed does nothing.
        lab::scene::recordPairing(env);
        ids::ZivUruBodies::static_Reconnect(env, z);
        // The pairing is closed only after Reconnect has scheduled the check, so the check must
        // look at isOpen when it runs, at 1520, and not when it was scheduled.
        ids::ZivUruStaticSlots::set_isOpen(z, false);
        runTo(2000);
        EXPECT_EQ(lab::scene::pairingSent(env), std::vector<std::string>());
        // Unlike the check on a link that was down, this one must leave the pairing as it was,
        // besides sending nothing.
        EXPECT_TRUE(ids::ZivUruStaticSlots::get_isPaired(z));
    });
}

} // namespace
} // namespace lab::test
