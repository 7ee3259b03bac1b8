// NetConnection, NetStream, NetGroup and LocalConnection as movie code sees
// them. Connection and stream commands are read back from a recording
// command handler; a group's commands from a recording peer-protocol
// session on its connection; post IDs are checked against a Python digest
// of the same message written from the format (AMF0 from a connection with
// its legacy peer, AMF3 without). Nothing here opens a network connection.

#include "tests/net/script/connections/ConnectionsRun.h"

#include "gc/roots/ObjectHold.h"
#include "legacy/natives/NativeClassTable.h"
#include "legacy/oxmamf/ScriptValueWrapper.h"
#include "net/script/connections/LegacyNetGroupClass.h"

namespace coreplayer::test {
namespace {

using namespace qorex;

// A recorded command reads as its number, a colon and its arguments joined by commas, with several
// commands parted by semicolons. Reading the record with joined() also empties it, so an
// expectation covers the commands since the previous reading. Moving or dropping one of these
// checks changes what the next one sees.
TEST(NetConnectionScript, CommandsAndTheirArguments)
{
    ConnectionsRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        RecordingHandler handler;
        Atom c = run.bound.call("connection");
        run.connectionOf(c)->setCommandHandler(&handler);

        // The null after the command name is the responder. It keeps its place in the recorded
        // command, so the remote arguments 1, two and true follow it as the third to fifth
        // entries.
        EXPECT_EQ(run.attempt([&] { return run.bound.call("call5", {c, run.text("call"), run.text("echo"), kNullObjectAtom,
                                                                      run.number(1), run.text("two"), kTrueAtom}); }),
                  "undefined");
        EXPECT_EQ(handler.joined(), "2: echo,null,1,two,true");
        EXPECT_EQ(run.call(c, "call", {run.text("ping"), kNullObjectAtom}), "undefined");
        EXPECT_EQ(handler.joined(), "2: ping,null");
        // The connection was never connected, yet close still sends command 1, with no arguments.
        // The script object does not filter it by state.
        EXPECT_EQ(run.call(c, "close"), "undefined");
        EXPECT_EQ(handler.joined(), "1:");
        // The first call gives just the name, and the missing arguments are filled in as false and
        // null before the command goes out. Both calls are read back together, so their order is
        // checked as well.
        EXPECT_EQ(run.call(c, "addHeader", {run.text("credentials")}), "undefined");
        EXPECT_EQ(run.call(c, "addHeader", {run.text("op"), kTrueAtom, run.text("p")}), "undefined");
        EXPECT_EQ(handler.joined(), "3: credentials,false,null; 3: op,true,p");

        // The idle time-out: a negative value is refused before anything is stored.
        EXPECT_EQ(run.put(c, "httpIdleTimeout", run.number(30)), "undefined");
        EXPECT_EQ(run.get(c, "httpIdleTimeout"), "30");
        EXPECT_EQ(run.put(c, "httpIdleTimeout", run.number(-1)), "RangeError #2006");
        // A value of -0.5 must fail like -1. If it were cut to an integer before the range check
        // it would become 0, which is accepted, so the sign has to be tested on the Number itself.
        EXPECT_EQ(run.put(c, "httpIdleTimeout", run.number(-0.5)), "RangeError #2006");
        EXPECT_EQ(run.get(c, "httpIdleTimeout"), "30");
        // Zero is the lowest value accepted and also what a new connection answers, so a movie can
        // get back to the initial state.
        EXPECT_EQ(run.put(c, "httpIdleTimeout", run.number(0)), "undefined");
        EXPECT_EQ(run.get(c, "httpIdleTimeout"), "0");
        EXPECT_EQ(run.get(c, "connected"), "false");
        // The idle time-out and the connected flag are answered by the object itself: none of the
        // reads and writes since the last joined() produced a command.
        EXPECT_TRUE(handler.log.empty());
    });
}

// The connection's own properties: what a new object answers, the checks
// of each setter, what waits for a connection, and what changes once it is
// connected.
TEST(NetConnectionScript, PropertiesAndTheirChecks)
{
    ConnectionsRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom c = run.bound.call("connection");
        // The client of a new connection is the connection. The atoms are compared rather than
        // their texts, because another NetConnection would show the same text.
        EXPECT_EQ(run.bound.call("get", {c, run.text("client")}), c);
        EXPECT_EQ(run.get(c, "httpIdleTimeout"), "0");
        EXPECT_EQ(run.get(c, "objectEncoding"), "3");
        EXPECT_EQ(run.get(c, "uri"), "null");

        // Before a connection, every one of these is refused the same way.
        for (const char* name : {"protocol", "connectedProxyType", "usingTLS", "nearID", "farID", "nearNonce", "farNonce",
                                 "unconnectedPeerStreams"})
            EXPECT_EQ(run.get(c, name), "ArgumentError #2126") << name;

        // The setters' checks, each leaving what was stored before.
        Atom other = run.bound.call("responder");
        // The rows run in order on one connection and depend on each other. The refused encodings
        // 1 and 2 must read back the 0 stored by the first row, and the fourth row brings back 3.
        // The client rows have no text in after, since that property is compared by identity once
        // the loop is done.
        const struct {
            const char* property;
            Atom value;
            const char* outcome;
            const char* after;
        } sets[] = {
            {"objectEncoding", run.number(0), "undefined", "0"},
            {"objectEncoding", run.number(1), "ArgumentError #2008", "0"},
            {"objectEncoding", run.number(2), "ArgumentError #2008", "0"},
            {"objectEncoding", run.number(3), "undefined", "3"},
            {"client", kNullObjectAtom, "TypeError #2004", nullptr},
            {"client", kUndefinedAtom, "TypeError #2004", nullptr},
            {"client", run.number(5), "TypeError #2004", nullptr},
            {"client", run.text("x"), "TypeError #2004", nullptr},
        };
        for (const auto& set : sets) {
            EXPECT_EQ(run.put(c, set.property, set.value), set.outcome) << set.property << " " << run.show(set.value);
            if (set.after) {
                EXPECT_EQ(run.get(c, set.property), set.after) << set.property;
            }
        }
        // Four refused clients have gone by and the connection is still its own client. Passing
        // the connection itself a few lines on is accepted and leads back to this same state.
        EXPECT_EQ(run.bound.call("get", {c, run.text("client")}), c);
        EXPECT_EQ(run.put(c, "client", other), "undefined");
        EXPECT_EQ(run.bound.call("get", {c, run.text("client")}), other);
        EXPECT_EQ(run.put(c, "client", c), "undefined");
        EXPECT_EQ(run.bound.call("get", {c, run.text("client")}), c);

        // The class default is copied when an object is made, never after.
        Atom cls = static_cast<PlayerToplevel*>(run.bound.toplevel())->playerClass(qorex::scriptblocks::player::classes::NetConnection::id)->atom();
        EXPECT_EQ(run.get(cls, "defaultObjectEncoding"), "3");
        EXPECT_EQ(run.put(cls, "defaultObjectEncoding", run.number(0)), "undefined");
        // The class default is 0 just while this object is made and is 3 again before the object
        // is read. A getter that looked the default up on each read would answer 3 here instead of
        // 0. The object is used once more at the end of the test, as the connection with a legacy
        // peer.
        Atom made = run.bound.call("connection");
        EXPECT_EQ(run.put(cls, "defaultObjectEncoding", run.number(3)), "undefined");
        EXPECT_EQ(run.get(made, "objectEncoding"), "0");
        EXPECT_EQ(run.get(c, "objectEncoding"), "3");

        // Connected: the encoding is fixed (a bad value still fails its own
        // check first), and the property commands reach the connection.
        RecordingHandler handler;
        run.connectionOf(c)->setCommandHandler(&handler);
        // This sets the core's flag and nothing else. No transport stands behind it, so what the
        // properties answer from here on depends on the recording handler.
        run.connectionOf(c)->core().setConnected(true);
        // An encoding of 0 is valid, so it passes the value check and fails on the connected state
        // with 1074. An encoding of 1 fails on its value with 2008. Testing the state first would
        // turn the second error into 1074 too.
        EXPECT_EQ(run.put(c, "objectEncoding", run.number(0)), "ReferenceError #1074");
        EXPECT_EQ(run.put(c, "objectEncoding", run.number(1)), "ArgumentError #2008");
        EXPECT_EQ(run.get(c, "objectEncoding"), "3");
        EXPECT_EQ(run.get(c, "protocol"), "null");
        // Answers are looked up by command number. Command 4 is the one command given an answer,
        // so connectedProxyType reads 1, while the unanswered properties fall back to null, or to
        // false for usingTLS.
        handler.answers[4] = 1;
        EXPECT_EQ(run.get(c, "connectedProxyType"), "1");
        EXPECT_EQ(run.get(c, "usingTLS"), "false");
        EXPECT_EQ(run.get(c, "nearID"), "null");
        EXPECT_EQ(run.get(c, "farID"), "null");
        EXPECT_EQ(run.get(c, "nearNonce"), "null");
        EXPECT_EQ(run.get(c, "farNonce"), "null");
        // The numbers follow the order of the reads above, starting with protocol as 6 and ending
        // with farNonce as 10. Each read sent its command once and without arguments, so none of
        // these values is kept by the object.
        EXPECT_EQ(handler.joined(), "6:; 4:; 5:; 7:; 8:; 9:; 10:");

        // The waiting peer streams: a new array each time, null entries left out.
        ArrayObject* waiting = run.connectionOf(c)->unconnectedPeerStreams();
        Atom entries[] = {run.text("first"), kNullObjectAtom, run.text("second")};
        // The entries go straight into the connection's own array. Three are pushed and the
        // movie's copy joins to first|second, so the null is dropped while copying and the order
        // of the others is kept.
        waiting->push(entries, 3);
        Atom copy = run.bound.call("get", {c, run.text("unconnectedPeerStreams")});
        EXPECT_EQ(run.call(copy, "join", {run.text("|")}), "first|second");
        // Two reads must not share an array, or a movie that edits its copy would change what the
        // next read returns.
        EXPECT_NE(copy, run.bound.call("get", {c, run.text("unconnectedPeerStreams")}));
        // The handler lives in this block while the connection belongs to the run around it, so
        // the pointer is taken back before the block ends.
        run.connectionOf(c)->setCommandHandler(nullptr);

        // The URI is the legacy peer's, when it is text.
        legacy::ScriptHeap& heap = run.bound.core()->legacyGlobals().heap();
        legacy::ScriptObjectRoot peer(heap.makeObject());
        // The peer goes to the connection that was made with encoding 0. It has no uri member yet;
        // the lines below add one as text and then replace it with a number.
        run.connectionOf(made)->attachPeer(peer.get(), 2107);
        peer.get()->setMemberByName("uri", heap.string("rtmp://127.0.0.1/app"));
        EXPECT_EQ(run.get(made, "uri"), "rtmp://127.0.0.1/app");
        // The property reads the peer's member afresh each time. Once the member holds the number
        // 5 the answer is null, not the text 5 and not the address read before.
        peer.get()->setMemberByName("uri", heap.number(5));
        EXPECT_EQ(run.get(made, "uri"), "null");
        run.connectionOf(made)->releasePeer();
    });
}

// A call the core makes on the connection reaches its client when one is
// set; "close" comes back to the connection when the client has none.
TEST(NetConnectionScript, CallsForTheConnectionGoToItsClient)
{
    ConnectionsRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        RecordingHandler handler;
        Atom c = run.bound.call("connection");
        NetConnectionObject* connection = run.connectionOf(c);
        connection->setCommandHandler(&handler);
        legacy::ScriptHeap& heap = run.bound.core()->legacyGlobals().heap();
        // The single argument 5 makes a call recognisable: when it reaches the movie's function it
        // shows up as an event that can be compared.
        const legacy::ScriptAtom five[] = {heap.number(5)};
        // Both bridgeCallback and the property writes below take their names from the core's
        // string table, so the text is interned first.
        auto name = [&](const char* s) { return run.core()->strings().internConstantString(s); };
        // This movie function records its argument as an event. Placed on a plain object under the
        // name onEcho, it shows that a call reached the client and not the connection.
        Atom heard = run.bound.globalProperty("heard");
        OxmObject* client = ClassClosure::newInstanceObject(run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object));
        client->setAtomProperty(name("onEcho")->toAtom(), heard);

        // Without a client the connection itself answers.
        EXPECT_TRUE(connection->bridgeCallback(name("close"), {}));
        // A connection that is its own client answers close by sending command 1, but other names
        // find nothing there and give false. The record read next therefore holds the close alone.
        EXPECT_FALSE(connection->bridgeCallback(name("onEcho"), five));
        EXPECT_EQ(handler.joined(), "1:");

        // In each row, ran is what bridgeCallback returns, logged the number of events added by
        // the client's function and commands what the connection sent. The client has no close at
        // this point, so that row returns true with no event and with command 1 from the
        // connection. The name onMissing is found in neither place and gives false.
        const struct {
            const char* name;
            bool ran;
            int logged;
            const char* commands;
        } cases[] = {
            {"onEcho", true, 1, ""},
            {"close", true, 0, "1:"},
            {"onMissing", false, 0, ""},
            {"CLOSE", false, 0, ""},   // the connection has only "close"
        };
        ASSERT_EQ(run.put(c, "client", client->atom()), "undefined");
        for (const auto& call : cases) {
            // Events pile up over the whole run, so a row is measured by the difference. The
            // onEcho row takes the count from 0 to 1 and the rows after it must leave it there.
            const int before = run.events();
            // The logged column also selects the arguments. The row whose function records
            // something is called with the 5, the others with an empty list.
            const std::span<const legacy::ScriptAtom> args = call.logged ? std::span<const legacy::ScriptAtom>(five) : std::span<const legacy::ScriptAtom>();
            EXPECT_EQ(connection->bridgeCallback(name(call.name), args), call.ran) << call.name;
            EXPECT_EQ(run.events() - before, call.logged) << call.name;
            EXPECT_EQ(handler.joined(), call.commands) << call.name;
        }
        // A client with its own close keeps it.
        client->setAtomProperty(name("close")->toAtom(), heard);
        // Now that the client has a close, it is found first and the connection's own close does
        // not run. The empty record after this call is the proof, since command 1 would stand
        // there otherwise.
        EXPECT_TRUE(connection->bridgeCallback(name("close"), five));
        EXPECT_EQ(handler.joined(), "");
        // The last event holds the 5 from the legacy argument list, so the value was converted on
        // its way into the movie's function.
        EXPECT_EQ(run.show(run.event(run.events() - 1)), "5");
        connection->setCommandHandler(nullptr);
    });
}

// Calls meant for the server go out as command 202 in one shape: the stream, the remote name, a
// null responder and then the arguments. Operations such as step, send, attachCamera and close
// have numbers of their own.
TEST(NetStreamScript, CommandsSentThroughTheStream)
{
    ConnectionsRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        RecordingHandler handler;
        handler.answers[300] = 1.5;   // the stream's time
        Atom c = run.connectedToServer();
        Atom s = run.bound.call("stream", {c, kNullObjectAtom});
        run.streamOf(s)->setCommandHandler(&handler);
        // Recorded commands show the stream as text, so the expected records are built from the
        // same text. The assertion stops the test here if that text is wrong, before it spoils the
        // rows that contain it.
        const std::string me = run.show(s);
        ASSERT_EQ(me, "[object NetStream]");

        struct Case {
            const char* method;
            std::vector<Atom> args;
            std::string log;
        };
        // Seconds turn into milliseconds without rounding: 2.5 becomes 2500 and 0.0015 becomes
        // 1.5. The pause family first asks for the stream's time with command 300, gets 1.5 and
        // sends 1500 behind a flag that is true, false or undefined. An empty or null publish type
        // is left out of the command, while publish without arguments sends a null name. Since the
        // rows share one stream, close comes last.
        const std::vector<Case> cases = {
            {"seek", {run.number(2.5)}, "202: " + me + ",seek,null,2500"},
            {"seek", {run.number(0.0015)}, "202: " + me + ",seek,null,1.5"},
            {"pause", {}, "300:; 202: " + me + ",pause,null,true,1500"},
            {"resume", {}, "300:; 202: " + me + ",pause,null,false,1500"},
            {"togglePause", {}, "300:; 202: " + me + ",pause,null,undefined,1500"},
            {"publish", {run.text("n"), run.text("")}, "202: " + me + ",publish,null,n"},
            {"publish", {run.text("n"), kNullObjectAtom}, "202: " + me + ",publish,null,n"},
            {"publish", {run.text("n"), run.text("live")}, "202: " + me + ",publish,null,n,live"},
            {"publish", {}, "202: " + me + ",publish,null,null"},
            {"receiveVideoFPS", {run.number(15)}, "202: " + me + ",receiveVideo,null,15"},
            {"receiveVideo", {kFalseAtom}, "202: " + me + ",receiveVideo,null,false"},
            {"receiveAudio", {kTrueAtom}, "202: " + me + ",receiveAudio,null,true"},
            {"step", {run.number(3)}, "453: " + me + ",step,null,3"},
            {"send", {run.text("onCue"), run.number(7)}, "3: onCue,7"},
            {"call", {s, run.text("remote"), kNullObjectAtom}, "202: " + me + ",remote,null"},
            {"attachCamera", {kNullObjectAtom}, "2: null,-1"},
            {"attachAudio", {kNullObjectAtom}, "1: null"},
            {"close", {}, "0:"},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.method);
            EXPECT_EQ(run.call(s, k.method, k.args), "undefined");
            EXPECT_EQ(handler.joined(), k.log);
        }

        // Number properties pass the value unchanged and read the answer as a Number.
        struct Property {
            const char* name;
            uint32_t set;
            uint32_t get;
        };
        // Each row names a property, the command that writes it and the command that reads it. The
        // two numbers are not in a fixed relation: bufferTime uses 4 and 302, the others use
        // neighbouring pairs.
        const Property properties[] = {{"bufferTime", 4, 302}, {"maxPauseBufferTime", 401, 400}, {"backBufferTime", 451, 450},
                                       {"bufferTimeMax", 411, 410}};
        for (const Property& p : properties) {
            SCOPED_TRACE(p.name);
            // The value -2.25 is both negative and fractional, so a setter that clamped at zero or
            // rounded would show up in the record.
            EXPECT_EQ(run.put(s, p.name, run.number(-2.25)), "undefined");
            EXPECT_EQ(handler.joined(), std::to_string(p.set) + ": -2.25");
            EXPECT_EQ(run.get(s, p.name), "NaN");   // no answer
            handler.answers[p.get] = 0.75;
            EXPECT_EQ(run.get(s, p.name), "0.75");
            // There were two reads, one before and one after the answer was planted, and both sent
            // the get command. The value written with the setter was not remembered, or the first
            // read would have given -2.25 instead of NaN.
            EXPECT_EQ(handler.joined(), std::to_string(p.get) + ":; " + std::to_string(p.get) + ":");
        }
        const std::pair<const char*, uint32_t> integers[] = {{"bytesLoaded", 305}, {"bytesTotal", 306}, {"decodedFrames", 307},
                                                              {"videoCodec", 311}, {"audioCodec", 313}};
        for (const auto& [name, command] : integers) {
            SCOPED_TRACE(name);
            // The fraction is cut off, not rounded: 4096.9 must read as 4096, where rounding would
            // give 4097.
            handler.answers[command] = 4096.9;
            EXPECT_EQ(run.get(s, name), "4096");
            EXPECT_EQ(handler.joined(), std::to_string(command) + ":");
        }
        EXPECT_EQ(run.get(s, "inBufferSeek"), "false");
        EXPECT_EQ(run.put(s, "inBufferSeek", kTrueAtom), "undefined");
        // The read sent 454, which has no answer and therefore came out as false. The write sent
        // 455 with its value and did not ask for the old one first.
        EXPECT_EQ(handler.joined(), "454:; 455: true");
        // The built-in onPeerConnect answers true unless a movie puts its own in place. The stream
        // passed to it is there to fill the argument.
        EXPECT_EQ(run.call(s, "onPeerConnect", {s}), "true");
    });
}

// A stream's client: the stream itself until one is set, TypeError 2004
// for anything but an object, and the stream itself kept as none.
TEST(NetStreamScript, ClientIsAnObjectOrTheStreamItself)
{
    ConnectionsRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom s = run.bound.call("stream", {run.connectedToServer(), kNullObjectAtom});
        Atom other = run.bound.call("connection");
        EXPECT_EQ(run.bound.call("get", {s, run.text("client")}), s);
        struct Case {
            Atom value;
            const char* outcome;
            Atom reads;
        };
        // The state carries over from row to row. The first row stores another object, the four
        // refused values must leave that object in place, and the last row returns the stream to
        // being its own client. The reads column is compared as an atom, so an equal text is not
        // enough.
        const Case cases[] = {
            {other, "undefined", other},
            {kNullObjectAtom, "TypeError #2004", other},
            {kUndefinedAtom, "TypeError #2004", other},
            {run.number(5), "TypeError #2004", other},
            {run.text("client"), "TypeError #2004", other},
            {s, "undefined", s},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(run.show(k.value));
            EXPECT_EQ(run.put(s, "client", k.value), k.outcome);
            EXPECT_EQ(run.bound.call("get", {s, run.text("client")}), k.reads);
        }
    });
}

// With the debugger's texts, the constructor's errors name what they refuse.
TEST(NetStreamScript, ConstructorErrorsNameWhatTheyRefuse)
{
    // The second argument turns on the debugger's texts. The tests that leave it out see just the
    // error's class and number, which is what their expected strings contain.
    ConnectionsRun run("app:/lab.qvx", true);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom c = run.connectedToServer();
        // The rows cover three things that a text can name: the parameter that was null, the peer
        // text that was refused and the state the connection should have been in.
        const std::pair<std::vector<Atom>, const char*> cases[] = {
            {{kNullObjectAtom, kNullObjectAtom}, "Error #2007: Parameter connection must be non-null."},
            {{c, run.text("directConnections")}, "Error #2129: Connection to directConnections failed."},
            {{run.bound.call("connection"), kNullObjectAtom}, "Error #2126: NetConnection object must be connected."},
        };
        for (const auto& [args, text] : cases) {
            // The error object itself is needed here to read its message property, so raisedBy is
            // used in place of make, which reports the class and number as text.
            Thrown thrown = run.bound.raisedBy([&] { run.bound.call("stream", args); });
            ASSERT_TRUE(thrown.raised) << text;
            // The message starts with Error and the number whatever the error's class is. The same
            // refusals appear as TypeError and ArgumentError in the tests that report the class.
            EXPECT_EQ(run.show(run.bound.toplevel()->getPublicProperty(thrown.exception->atom(),
                          run.core()->strings().internConstantString("message"))),
                text);
        }
    });
}

TEST(NetStreamScript, TheDefaultPeerAsksTheConnectionForAStream)
{
    ConnectionsRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        // This handler sits on the connection, not on the stream, because createStream is a call
        // the stream makes through its connection. The test plays the server by answering from
        // inside the handler.
        RecordingHandler connection;
        Atom c = run.connectedToServer();
        run.connectionOf(c)->setCommandHandler(&connection);
        // The server's answers reach the stream through the responder.
        connection.onCommand = [&](uint32_t command, const Atom* args, uint32_t count) {
            // The createStream call is command 2 with two arguments, the name and a responder
            // object. Other commands on the connection pass by without an answer.
            if (command != 2 || count != 2 || !isObjectAtom(args[1]))
                return;
            auto* responder = static_cast<ResponderObject*>(atomPointer<OxmObject>(args[1]));
            // The server's answer comes in two parts. The result function receives 7, which
            // becomes the stream's ID, and the status function then receives an object whose code
            // reports success.
            ResponderObject::invoke(responder, responder->result(), makeIntegerAtom(7));
            Atom info = run.bound.call("connection");   // any object carries the info
            run.put(info, "code", run.text("NetStream.Connect.Success"));
            ResponderObject::invoke(responder, responder->status(), info);
        };

        Atom s = kUndefinedAtom;
        // The connection is the sole argument here, so the constructor falls back on its default
        // peer.
        EXPECT_EQ(run.make("defaultStream", {c}, &s), "[object NetStream]");
        EXPECT_EQ(connection.joined(), "2: createStream,[object Responder]");
        // The 7 was handed to the responder's result function while the command was being handled,
        // so the ID is in place by the time the constructor has returned.
        EXPECT_EQ(run.streamOf(s)->streamId(), 7);

        // The stream's statuses are "status" events, not "netStatus" ones.
        Atom t = kUndefinedAtom;
        // The reply is removed before the second stream is made. That stream stays unanswered
        // until its listeners are in place, so the statuses counted later all come from attach.
        connection.onCommand = nullptr;
        // Writing connectToVRN out does the same as leaving the peer out: one createStream call
        // with a responder.
        EXPECT_EQ(run.make("stream", {c, run.text("connectToVRN")}, &t), "[object NetStream]");
        EXPECT_EQ(connection.joined(), "2: createStream,[object Responder]");
        run.bound.call("listen", {t, run.text("status")});
        run.bound.call("listen", {t, run.text("netStatus")});
        connection.onCommand = [&](uint32_t, const Atom* args, uint32_t) {
            auto* r = static_cast<ResponderObject*>(atomPointer<OxmObject>(args[1]));
            ResponderObject::invoke(r, r->status(), run.bound.call("connection"));
        };
        // Attaching to a connection asks the server for a stream again, with a new createStream
        // call. The handler answers it at once through the responder's status function, and this
        // time both listeners are there to hear it.
        EXPECT_EQ(run.call(t, "attach", {c}), "undefined");
        EXPECT_EQ(connection.joined(), "2: createStream,[object Responder]");
        // Two listeners are registered and one event arrives. The event's type is status, so the
        // netStatus listener stays silent; its info is the NetConnection that the handler passed
        // as the status object.
        ASSERT_EQ(run.events(), 1);
        EXPECT_EQ(run.show(run.event(0)), "[NetStatusEvent type=\"status\" bubbles=false cancelable=false eventPhase=2 info=[object NetConnection]]");
        connection.onCommand = nullptr;

        // What the constructor refuses, and that a refused stream asks
        // nothing of the server.
        Atom unconnected = run.bound.call("connection");
        struct Case {
            std::vector<Atom> args;
            std::string made;
        };
        // The peer text is compared exactly, so the lower-case connecttovrn is refused with 2129
        // like the other texts. The unconnected rows use peers that work on a connected one and
        // get 2126. A null connection gives 2007 even together with directConnections, so the
        // connection is checked before the peer.
        const std::vector<Case> cases = {
            {{c, kNullObjectAtom}, "[object NetStream]"},
            {{c, run.text("directConnections")}, "ArgumentError #2129"},
            {{c, run.text("0123456789abcdef")}, "ArgumentError #2129"},
            {{c, run.text("connecttovrn")}, "ArgumentError #2129"},
            {{c, run.text("G:0101")}, "ArgumentError #2129"},
            {{unconnected, run.text("connectToVRN")}, "ArgumentError #2126"},
            {{unconnected, kNullObjectAtom}, "ArgumentError #2126"},
            {{kNullObjectAtom, run.text("directConnections")}, "TypeError #2007"},
            {{kNullObjectAtom, run.text("connectToVRN")}, "TypeError #2007"},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(run.show(k.args[0]) + " " + run.show(k.args[1]));
            Atom made = kUndefinedAtom;
            EXPECT_EQ(run.make("stream", k.args, &made), k.made);
            // The empty record matters for the first row too: a null peer makes a stream without
            // asking the server for one, unlike the default peer.
            EXPECT_EQ(connection.joined(), "");
        }
        // The form without a peer makes the same null check on its connection.
        EXPECT_EQ(run.make("defaultStream", {kNullObjectAtom}, &s), "TypeError #2007");

        // attach with a null connection: the command first, then 1009.
        RecordingHandler stream;
        Atom d = run.bound.call("stream", {c, kNullObjectAtom});
        run.streamOf(d)->setCommandHandler(&stream);
        EXPECT_EQ(run.call(d, "attach", {kNullObjectAtom}), "TypeError #1009");
        EXPECT_EQ(stream.joined(), "345: " + run.show(d) + ",null");
    });
}

TEST(NetGroupScript, ConstructionChecksAndTheJoin)
{
    ConnectionsRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        RecordingSession& session = run.session;
        const std::string serverGroup = run.specifier("room", true);
        const std::string peerGroup = run.specifier("room", false);
        // The two specifiers differ in the flag passed when they were built: kind 2 is a group
        // that goes through a server, kind 1 a peer-to-peer group. The rows below rest on this
        // difference, so a wrong kind ends the test here.
        ASSERT_EQ(groupspecKind(serverGroup), 2) << serverGroup;
        ASSERT_EQ(groupspecKind(peerGroup), 1) << peerGroup;

        Atom idle = run.bound.call("connection");
        Atom unready = run.connected(&session);
        // The connection counts as connected, but its session is not ready. That is a separate
        // condition with its own error, 2129 in place of 2126.
        session.ready = false;
        Atom made = kUndefinedAtom;
        // The checks run in a fixed order: a null connection, one that is not connected, then a
        // session that is not ready. The specifier is looked at after these, because a null one on
        // the unready connection still gives 2129, while on a ready connection the null row below
        // makes a group.
        EXPECT_EQ(run.make("group", {kNullObjectAtom, run.text(serverGroup.c_str())}, &made), "TypeError #2007");
        EXPECT_EQ(run.make("group", {idle, run.text(serverGroup.c_str())}, &made), "ArgumentError #2126");
        EXPECT_EQ(run.make("group", {unready, run.text(serverGroup.c_str())}, &made), "ArgumentError #2129");
        EXPECT_EQ(run.make("group", {unready, kNullObjectAtom}, &made), "ArgumentError #2129");
        session.ready = true;
        // None of the four refused constructions reached the session, so no refused group is left
        // joined.
        EXPECT_TRUE(session.log.empty());

        // The join's outcomes as statuses on the connection.
        struct Case {
            // A std::string cannot tell null from empty, hence the separate nullSpec flag. The two
            // end differently: an empty text queues a failure status, a null specifier queues
            // nothing, and neither joins.
            const char* name;
            std::string spec;
            bool nullSpec;
            std::string joins;
            std::string status;   // "" for none
        };
        // Whether a group joins depends on the prefix alone. The texts g:0101 and G:zz are no
        // readable specifiers, yet both are passed on to the session unchanged. A text without the
        // prefix stays away from the session and leaves one NetGroup.Connect.Failed status waiting
        // on the connection.
        const std::vector<Case> cases = {
            {"server group", serverGroup, false, "join " + serverGroup, ""},
            {"peer group", peerGroup, false, "join " + peerGroup, ""},
            {"lower-case prefix", "g:0101", false, "join g:0101", ""},
            {"malformed options", "G:zz", false, "join G:zz", ""},
            {"no prefix", "room", false, "", "netStatus NetGroup.Connect.Failed error same"},
            {"empty", "", false, "", "netStatus NetGroup.Connect.Failed error same"},
            {"null", "", true, "", ""},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            // A new connection for each row means that the pending statuses and the first group
            // can belong only to the group made in that row.
            Atom c = run.connected(&session);
            Atom group = kUndefinedAtom;
            EXPECT_EQ(run.make("group", {c, k.nullSpec ? kNullObjectAtom : run.text(k.spec.c_str())}, &group), "[object NetGroup]");
            EXPECT_EQ(session.joinedBesidesLeaves(), k.joins);
            NetConnectionCore& core = run.connectionOf(c)->core();
            EXPECT_EQ(core.pendingStatuses(), k.status.empty() ? 0u : 1u);
            // This holds for the rows that join nothing as well. The group's core is registered
            // with its connection even when the join fails, so deleting the connection's groups
            // reaches it too.
            EXPECT_EQ(core.firstGroup(), run.groupOf(group)->groupCore());
            // Delivered by the connection's service pass, to its listeners.
            run.bound.call("listen", {c, run.text("netStatus")});
            const int before = run.events();
            // The failure was queued during construction and goes out in this pass. A movie that
            // adds its listener after making the group can therefore still hear about it, and the
            // listener above is added just that late.
            core.service();
            EXPECT_EQ(run.events() - before, k.status.empty() ? 0 : 1);
            if (!k.status.empty()) {
                EXPECT_EQ(run.status(before, group), k.status);
            }
        }

        // The user's refusal of peer-to-peer sending: a peer-to-peer group
        // is rejected, a server group still joins; the setting undone, the
        // peer group joins again.
        SettingsManager& settings = run.bound.player()->settingsManager();
        settings.setBool("disallowP2PUplink", true);
        // Both specifiers run under the same setting. The first must leave one status and no join,
        // the second a join and no status, so a check that ignored the kind of group would fail
        // one of them.
        for (const auto& [spec, joins, status] :
             {std::tuple {peerGroup, std::string(), std::string("netStatus NetGroup.Connect.Rejected error same")},
              std::tuple {serverGroup, "join " + serverGroup, std::string()}}) {
            SCOPED_TRACE(spec);
            Atom c = run.connected(&session);
            Atom group = kUndefinedAtom;
            EXPECT_EQ(run.make("group", {c, run.text(spec.c_str())}, &group), "[object NetGroup]");
            EXPECT_EQ(session.joinedBesidesLeaves(), joins);
            NetConnectionCore& core = run.connectionOf(c)->core();
            // This is an assertion because the event read further down exists only if a status was
            // queued.
            ASSERT_EQ(core.pendingStatuses(), status.empty() ? 0u : 1u);
            run.bound.call("listen", {c, run.text("netStatus")});
            const int before = run.events();
            core.service();
            if (!status.empty()) {
                EXPECT_EQ(run.status(before, group), status);
            }
        }
        settings.setBool("disallowP2PUplink", false);
        Atom again = run.connected(&session);
        // The setting is looked up when a group is made. Undoing it is enough for the next group
        // on the same session to join.
        EXPECT_EQ(run.make("group", {again, run.text(peerGroup.c_str())}, &made), "[object NetGroup]");
        EXPECT_EQ(session.joinedBesidesLeaves(), "join " + peerGroup);

        // The administrator's refusal: nothing joins, nothing is posted.
        run.fixture.settings().rtmfpP2PDisable = true;
        // The administrator's switch covers server groups as well and is tested before the prefix.
        // The text room, which posts a Failed status otherwise, passes here without a word.
        for (const std::string& spec : {serverGroup, std::string("room")}) {
            Atom c = run.connected(&session);
            EXPECT_EQ(run.make("group", {c, run.text(spec.c_str())}, &made), "[object NetGroup]");
            EXPECT_EQ(session.joinedBesidesLeaves(), "");
            EXPECT_EQ(run.connectionOf(c)->core().pendingStatuses(), 0u);
        }
    });
}

TEST(NetGroupScript, CommandsReachTheSession)
{
    ConnectionsRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        RecordingSession& session = run.session;
        Atom c = run.connected(&session);
        Atom g = run.joinedGroup(c, true);
        ASSERT_EQ(run.show(g), "[object NetGroup]");

        // Equal messages, equal IDs: the SHA-256 of the message's AMF bytes,
        // AMF0 since the connection has its legacy peer.
        const std::string first = run.call(g, "post", {run.text("hello")});
        const std::string second = run.call(g, "post", {run.text("hello")});
        const std::string other = run.call(g, "post", {run.number(2.5)});
        EXPECT_EQ(first, second);
        EXPECT_NE(first, other);
        // In AMF0, 02 marks a string, 0005 is its length and the five bytes of hello follow. The
        // number 2.5 is the marker 00 followed by its eight-byte double, 4004000000000000. The two
        // equal posts are both sent; an equal ID does not suppress the second.
        EXPECT_EQ(session.joined(), "post 02000568656c6c6f; post 02000568656c6c6f; post 004004000000000000");
        const std::string list = run.call(g, "post", {run.log()});   // the empty array
        // The bytes of the empty array are not compared, so the record is just emptied. The
        // array's ID is checked against the digest below.
        session.joined();
        // One run of the script digests all three messages and answers in the order of the
        // arguments. The strings carry their own quotes so that hello arrives as text, while 2.5
        // and the empty array are read as values.
        const std::vector<std::string> expected = pythonDigests({"--amf0", "\"hello\"", "2.5", "[]"});
        // The lines below index the result, so a script that failed or gave fewer lines must end
        // the test here.
        ASSERT_EQ(expected.size(), 3u);
        EXPECT_EQ(first, expected[0]);
        EXPECT_EQ(other, expected[1]);
        EXPECT_EQ(list, expected[2]);
        // Without a legacy peer the messages go in AMF3.
        legacy::ScriptObjectRoot peer(run.connectionOf(c)->peer());
        // The root above keeps the peer alive while the connection lets go of it, so the same
        // object can be attached again after the two AMF3 messages.
        run.connectionOf(c)->releasePeer();
        const std::string amf3First = run.call(g, "post", {run.text("hello")});
        const std::string amf3List = run.call(g, "post", {run.log()});
        // The peer has to be back before the commands below. Their expected bytes for x are AMF0,
        // 02000178, whereas a connection without a peer would send the AMF3 form 060378.
        run.connectionOf(c)->attachPeer(peer.get(), 2100);
        // In AMF3, 06 marks a string and 0b holds its length as 5 * 2 + 1. The empty array is 09,
        // then 01 for no dense elements and 01 for the empty name that ends the named ones.
        EXPECT_EQ(session.joined(), "post 060b68656c6c6f; post 090101");
        const std::vector<std::string> amf3Expected = pythonDigests({"\"hello\"", "[]"});
        ASSERT_EQ(amf3Expected.size(), 2u);
        EXPECT_EQ(amf3First, amf3Expected[0]);
        EXPECT_EQ(amf3List, amf3Expected[1]);
        session.postSucceeds = false;
        // When the session cannot post, the movie gets null instead of an ID, and no error is
        // raised. What the attempt recorded is not compared, just cleared for the rows below.
        EXPECT_EQ(run.call(g, "post", {run.text("hello")}), "null");
        session.joined();

        // The answer column is what the movie receives and the log column what the session
        // recorded. An empty log beside an error means that the command was refused before it
        // reached the session.
        struct Case {
            const char* method;
            std::vector<Atom> args;
            std::string answer;
            std::string log;
        };
        const std::string bytes = "020001" "78";   // "x" in AMF0, as the peer has it
        // Object numbers must lie from 0 to 9007199254740992, which is 2 to the power of 53, and
        // fractions are cut, so 2.7 goes out as 2. The next double above the limit is
        // 9007199254740994, hence that row. A value of -0.5 is refused rather than cut to 0, and a
        // bad value at either end of the range refuses the whole command.
        const std::vector<Case> cases = {
            {"sendToNearest", {run.text("x"), run.text("0a1b")}, "sent", "nearest " + bytes + " 0a1b <none> <none>"},
            {"sendToNeighbor", {run.text("x"), run.text("nextIncreasing")}, "sent", "neighbor " + bytes + " nextIncreasing"},
            {"sendToNeighbor", {run.text("x"), kNullObjectAtom}, "sent", "neighbor " + bytes + " <none>"},
            {"sendToAllNeighbors", {run.text("x")}, "sent", "neighbor " + bytes + " allNeighbors"},
            {"addHaveObjects", {run.number(1), run.number(5)}, "undefined", "have 1 5 add"},
            {"removeHaveObjects", {run.number(0), run.number(9007199254740992.0)}, "undefined", "have 0 9007199254740992 remove"},
            {"addWantObjects", {run.number(2.7), run.number(3)}, "undefined", "want 2 3 add"},
            {"removeWantObjects", {run.number(4), run.number(4)}, "undefined", "want 4 4 remove"},
            {"addHaveObjects", {run.number(-1), run.number(2)}, "RangeError #2006", ""},
            {"addWantObjects", {run.number(0), run.number(9007199254740994.0)}, "RangeError #2006", ""},
            {"removeHaveObjects", {run.number(3), run.number(-0.5)}, "RangeError #2006", ""},
            {"writeRequestedObject", {run.number(9), run.text("x")}, "undefined", "write 9 " + bytes},
            {"denyRequestedObject", {run.number(9)}, "undefined", "deny 9"},
            {"addNeighbor", {run.text("peer")}, "true", "addNeighbor peer"},
            {"addMemberHint", {run.text("peer")}, "false", "addHint peer"},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.method);
            // The answers come from the session: addNeighbor gives true and addMemberHint false
            // for the same peer. sendToAllNeighbors has no command of its own but goes out as a
            // neighbor send with allNeighbors.
            EXPECT_EQ(run.call(g, k.method, k.args), k.answer);
            EXPECT_EQ(session.joined(), k.log);
        }
        // The expected text is the answer, a bar and the session's record. The info getter leaves
        // no record, so its text ends with the bar. Its eight figures run from 1 to 8, so two
        // fields filled in the wrong way round would show.
        const std::pair<const char*, std::string> getters[] = {
            {"receiveMode", "exactPeerID|receiveMode"}, {"replicationStrategy", "rarestFirst|strategy"},
            {"estimatedMemberCount", "12|members"}, {"neighborCount", "3|neighbors"},
            {"info", "postingSendDataBytesPerSecond=1 postingSendControlBytesPerSecond=2 postingReceiveDataBytesPerSecond=3 "
                     "postingReceiveControlBytesPerSecond=4 routingSendBytesPerSecond=5 routingReceiveBytesPerSecond=6 "
                     "objectReplicationSendBytesPerSecond=7 objectReplicationReceiveBytesPerSecond=8|"},
        };
        for (const auto& [name, expected] : getters) {
            SCOPED_TRACE(name);
            const std::string answer = run.get(g, name);
            EXPECT_EQ(answer + "|" + session.joined(), expected);
        }
        EXPECT_EQ(run.put(g, "receiveMode", run.text("nearest")), "undefined");
        EXPECT_EQ(run.put(g, "replicationStrategy", run.text("lowestFirst")), "undefined");
        EXPECT_EQ(session.joined(), "setReceiveMode nearest; setStrategy lowestFirst");

        // The connection offers no script object: the coverage and the
        // address are refused as for an unconnected connection.
        EXPECT_EQ(run.get(g, "localCoverageFrom"), "ArgumentError #2126");
        EXPECT_EQ(run.get(g, "localCoverageTo"), "ArgumentError #2126");
        EXPECT_EQ(run.call(g, "convertPeerIDToGroupAddress", {run.text("peer")}), "ArgumentError #2126");

        // Closing leaves the group and, with no script object, posts nothing.
        EXPECT_EQ(run.call(g, "close"), "undefined");
        // The leave is recorded as soon as close returns, with no service pass in between, because
        // no callback of the group is running.
        EXPECT_EQ(session.joined(), "leave");
        EXPECT_EQ(run.connectionOf(c)->core().pendingStatuses(), 0u);

        // A connection that is no longer connected refuses every command but close.
        run.connectionOf(c)->core().setConnected(false);
        EXPECT_EQ(run.call(g, "post", {run.text("x")}), "ArgumentError #2126");
        EXPECT_EQ(run.get(g, "neighborCount"), "ArgumentError #2126");
        // The group was already closed above, and the session is still asked to leave a second
        // time. Close also skips the connected check that refuses post and neighborCount, so a
        // movie can close its group after the connection has gone.
        EXPECT_EQ(run.call(g, "close"), "undefined");
        EXPECT_EQ(session.joined(), "leave");
        // The flag is set again so that the answers below come from the missing core alone.
        // Without this line they would be 2126 from the connected check.
        run.connectionOf(c)->core().setConnected(true);

        // Once the connection has deleted its groups the group has no core.
        run.connectionOf(c)->core().deleteGroups();
        // Deleting the groups tells the session to leave, even though this group has been closed
        // twice before.
        EXPECT_EQ(session.joined(), "leave");
        EXPECT_EQ(run.groupOf(g)->groupCore(), nullptr);
        // Without a core, a command gives the empty answer of its type: null for an ID, NaN for a
        // count, false for a yes or no. The info and coverage getters raise 2154 instead. The
        // script object itself stays usable throughout.
        EXPECT_EQ(run.call(g, "post", {run.text("x")}), "null");
        EXPECT_EQ(run.get(g, "neighborCount"), "NaN");
        EXPECT_EQ(run.call(g, "addNeighbor", {run.text("peer")}), "false");
        EXPECT_EQ(run.get(g, "info"), "Error #2154");
        EXPECT_EQ(run.get(g, "localCoverageFrom"), "Error #2154");
        EXPECT_EQ(session.joined(), "");
    });
}

// Records the calls of a legacy class and answers with a string.
class RecordingGroupClass final : public legacy::NativeHandler {
public:
    // This takes the place of the group class in the native class table. It does not pass anything
    // on, so a command that ends here leaves the session's record empty, which is how the test
    // tells the two apart.
    void call(legacy::NativeCall& call) override
    {
        ids.push_back(call.id);
        selves.push_back(call.thisObject);
        // The arguments are copied out of the call because the test reads them after the call has
        // returned.
        args.emplace_back(call.args.begin(), call.args.end());
        // The answer is the same string for whatever command comes in. A method that hands the
        // class's answer through returns it unchanged, while a getter that needs a number has to
        // convert it.
        call.result = call.heap.string("from the class");
    }
    std::vector<int32_t> ids;
    // These pointers are kept for comparison with the group's peer and are not followed.
    std::vector<const legacy::ScriptObject*> selves;
    std::vector<std::vector<legacy::ScriptAtom>> args;
};

// The group's peer is a legacy group (class 2108, kind 41) holding the
// core, and every command of the script methods runs on that class over
// the peer: a message crosses as the script value itself, the class's
// answer is the method's. A core the connection deleted is off the peer.
TEST(NetGroupScript, CommandsRunOnTheLegacyGroupClassOverThePeer)
{
    ConnectionsRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        RecordingSession& session = run.session;
        Atom c = run.connected(&session);
        Atom g = run.joinedGroup(c, true);
        NetGroupObject* group = run.groupOf(g);
        legacy::ScriptObject* peer = group->peer();
        ASSERT_NE(peer, nullptr);
        EXPECT_EQ(group->nativeClassId(), 2108);
        EXPECT_EQ(peer->kind(), LegacyNetGroupClass::kGroupKind);
        // The peer and the script object lead to the same core, so a command that arrives over the
        // peer acts on the very group the movie holds.
        EXPECT_EQ(LegacyNetGroupClass::coreOf(peer), group->groupCore());

        legacy::NativeClassTable& table = run.bound.core()->legacyGlobals().table();
        RecordingGroupClass recorded;
        // From here on class 2108 is served by the recorder. The group was made beforehand, so the
        // class is looked up when a command runs and not once at construction.
        ASSERT_TRUE(table.serve(2108, &recorded));
        Atom message = run.bound.call("connection");   // any object
        EXPECT_EQ(run.call(g, "post", {message}), "from the class");
        EXPECT_EQ(run.call(g, "sendToNeighbor", {run.text("x"), run.text("allNeighbors")}), "from the class");
        // The class answers with a string here as well. The text is not a number, so the Number
        // that neighborCount must return becomes NaN.
        EXPECT_EQ(run.get(g, "neighborCount"), "NaN");
        // The usual class goes back before the assertions that read the record. One of them could
        // end the test early, and the recorder does not outlive this block.
        ASSERT_TRUE(table.serve(2108, &run.groupClass));
        EXPECT_EQ(session.joined(), "");
        // The ids follow the order of the calls: 344 for post, 346 for sendToNeighbor and 350 for
        // neighborCount. Getters use the same path as methods.
        ASSERT_EQ(recorded.ids, (std::vector<int32_t> {344, 346, 350}));
        for (const legacy::ScriptObject* self : recorded.selves)
            EXPECT_EQ(self, peer);
        ASSERT_EQ(recorded.args[0].size(), 1u);
        Atom crossed = kUndefinedAtom;
        // The message arrives wrapped and unwraps to the identical atom. Nothing has been
        // serialised up to this point, so turning the message into AMF bytes happens behind the
        // class.
        EXPECT_TRUE(legacy::wrappedScriptValue(recorded.args[0][0], crossed));
        EXPECT_EQ(crossed, message);
        ASSERT_EQ(recorded.args[1].size(), 2u);
        // The neighbour name crosses as a legacy string, not as a wrapped script value, and can be
        // read directly.
        EXPECT_EQ(recorded.args[1][1].stringValue(), "allNeighbors");
        EXPECT_TRUE(recorded.args[2].empty());

        // The class itself: the command reaches the session.
        EXPECT_EQ(run.get(g, "neighborCount"), "3");
        EXPECT_EQ(session.joined(), "neighbors");

        run.connectionOf(c)->core().deleteGroups();
        // The peer can outlive the core, since other holders may still have it. Clearing both the
        // core and the kind means that a later look through the peer finds no group instead of a
        // deleted one.
        EXPECT_EQ(LegacyNetGroupClass::coreOf(peer), nullptr);
        EXPECT_EQ(peer->kind(), legacy::ScriptObject::kPlainKind);
    });
}

TEST(NetGroupScript, PeerToPeerGroupsAreRefusedWithoutAConnectionObject)
{
    ConnectionsRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        RecordingSession& session = run.session;
        Atom c = run.connected(&session);
        // The false asks for a peer-to-peer specifier. Making the group succeeds on this
        // connection; the refusal comes when a command is called.
        Atom g = run.joinedGroup(c, false);
        ASSERT_EQ(run.show(g), "[object NetGroup]");
        // The arguments are ones that a server group accepts, such as the range 0 to 1 for
        // addHaveObjects. The errors below therefore come from the kind of group and not from a
        // bad value.
        const std::pair<const char*, std::vector<Atom>> calls[] = {
            {"post", {run.text("x")}}, {"sendToAllNeighbors", {run.text("x")}}, {"addNeighbor", {run.text("p")}},
            {"addHaveObjects", {run.number(0), run.number(1)}}, {"denyRequestedObject", {run.number(1)}}};
        for (const auto& [method, args] : calls) {
            SCOPED_TRACE(method);
            EXPECT_EQ(run.call(g, method, args), "Error #2154");
        }
        EXPECT_EQ(run.get(g, "receiveMode"), "Error #2154");
        EXPECT_EQ(session.joined(), "");
        // Close is exempt from the refusal, as it is from the connected check, so the movie can
        // still leave the group.
        EXPECT_EQ(run.call(g, "close"), "undefined");
        EXPECT_EQ(session.joined(), "leave");
    });
}

TEST(NetGroupScript, ACloseFromAStatusListenerWaitsForTheServicePass)
{
    ConnectionsRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        RecordingSession& session = run.session;
        Atom c = run.connected(&session);
        Atom g = run.joinedGroup(c, true);
        ASSERT_EQ(run.show(g), "[object NetGroup]");
        run.bound.call("listen", {g, run.text("netStatus")});
        // The closer function has to be fetched as a value, since it is passed to
        // addEventListener. It is added after the recording listener, so the event is on record
        // before the close is asked for.
        Atom closer = run.bound.call("get", {run.bound.global()->atom(), run.text("closer")});
        run.bound.call("call2", {g, run.text("addEventListener"), run.text("netStatus"), closer});

        // A status the session queued for the group, as its delivery hands it over.
        NetGroupScriptCore* core = run.groupOf(g)->groupCore();
        // The four fields are the code, the level, an absent description and the details, as the
        // properties of the event's info read further down.
        core->dispatchStatus({"NetGroup.Neighbor.Connect", "status", std::nullopt, std::string("peer")});
        ASSERT_EQ(run.events(), 1);
        EXPECT_EQ(run.get(run.event(0), "type"), "netStatus");
        Atom info = run.bound.call("get", {run.event(0), run.text("info")});
        EXPECT_EQ(run.get(info, "code") + " " + run.get(info, "level") + " " + run.get(info, "details"),
                  "NetGroup.Neighbor.Connect status peer");
        // A field that is absent is not written to the info object, so it reads as undefined and
        // not as null.
        EXPECT_EQ(run.get(info, "description"), "undefined");
        // Both listeners have run by now, yet the session has seen no leave. A close asked for
        // while the core is dispatching is noted as pending, because the core is still in use by
        // the dispatch that called the listener.
        EXPECT_EQ(session.joined(), "");
        EXPECT_TRUE(core->closePending());
        // The connection's service pass carries out the noted close: the leave goes to the session
        // and the pending mark is cleared.
        run.connectionOf(c)->core().service();
        EXPECT_EQ(session.joined(), "leave");
        EXPECT_FALSE(core->closePending());
        // Results for the group go to the responder's result (kind 1) or status function.
        Atom responder = run.bound.call("responder");
        auto* r = static_cast<ResponderObject*>(atomPointer<OxmObject>(responder));
        // The first number selects the function: 1 for the result, 2 for the status. Of the three
        // deliveries, just the first adds an event. The 4 goes to the status function, and the
        // last has no responder and is dropped without an error.
        core->deliverResult(1, r, run.text("fetched"));
        core->deliverResult(2, r, run.number(4));
        core->deliverResult(1, nullptr, run.text("lost"));
        // One event came from the status and one from the fetched result. If the kinds were
        // swapped, the second event would show 4.
        ASSERT_EQ(run.events(), 2);
        EXPECT_EQ(run.show(run.event(1)), "fetched");

        // Outside a callback a close takes effect at once.
        EXPECT_EQ(run.call(g, "close"), "undefined");
        EXPECT_EQ(session.joined(), "leave");
    });
}

// A monitor made by movie code hears of each stream that code makes, with
// the stream as the event's netStream.
TEST(NetMonitorScript, HearsOfTheStreamsItsCodeMakes)
{
    ConnectionsRun run("http://example.com/lab.qvx");
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom monitor = kUndefinedAtom;
        ASSERT_EQ(run.make("monitor", {}, &monitor), "[object NetMonitor]");
        // The listener is added before a stream exists, because a creation is announced while the
        // stream is being made.
        run.bound.call("listen", {monitor, run.text("netStreamCreate")});
        Atom server = run.connectedToServer();
        // Setting up the connection announces nothing, so the events counted below come from the
        // streams.
        EXPECT_EQ(run.events(), 0);
        Atom stream = kUndefinedAtom;
        ASSERT_EQ(run.make("stream", {server, kNullObjectAtom}, &stream), "[object NetStream]");
        // This is an assertion because the lines below read the first event.
        ASSERT_EQ(run.events(), 1);
        EXPECT_EQ(run.get(run.event(0), "type"), "netStreamCreate");
        EXPECT_EQ(run.bound.call("get", {run.event(0), run.text("netStream")}), stream);
        EXPECT_EQ(run.bound.call("get", {run.event(0), run.text("target")}), monitor);
        ASSERT_EQ(run.make("stream", {server, kNullObjectAtom}, &stream), "[object NetStream]");
        EXPECT_EQ(run.events(), 2) << "each new stream is announced";
    });
}

// Which creators of a stream a monitor of http://example.com hears of:
// only code its context may reach.
TEST(NetMonitorScript, OnlyStreamsOfReachableCodeAreAnnounced)
{
    ConnectionsRun run("http://example.com/lab.qvx");
    CorePlayer* player = run.bound.player();
    // A context can be built for a bare URL without loading a movie there, which lets one run hold
    // creators from several places.
    auto contextOf = [&](const char* url) { return contentContext(*player, url); };
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom monitorAtom = kUndefinedAtom;
        ASSERT_EQ(run.make("monitor", {}, &monitorAtom), "[object NetMonitor]");
        auto* monitor = static_cast<NetMonitorObject*>(atomPointer<OxmObject>(monitorAtom));
        // The monitor remembers the context of the code that made it. This is the side that the
        // creator of a stream is compared with below.
        SecurityContext* own = monitor->securityContext();
        ASSERT_NE(own, nullptr) << "the context of the code that made it";
        EXPECT_EQ(own->getRealURL(), "http://example.com/lab.qvx");
        run.bound.call("listen", {monitorAtom, run.text("netStreamCreate")});
        Atom server = run.connectedToServer();
        Atom stream = kUndefinedAtom;
        // This stream is made once in the ordinary way and is then announced again by hand for
        // each creator, so the rows differ in nothing but the creator's context.
        run.make("stream", {server, kNullObjectAtom}, &stream);
        const int heardAtStart = run.events();
        ASSERT_EQ(heardAtStart, 1);

        SecurityContext* granting = contextOf("http://granting.example.org/g.qvx");
        granting->addPermission(UrlResolution("http://example.com"), false);
        // The last row passes no creator at all. An unknown origin is treated as out of reach, so
        // the monitor hears nothing.
        const struct {
            const char* name;
            SecurityContext* creator;
            bool heard;
        } cases[] = {
            {"the monitor's own context", own, true},
            {"another remote domain", contextOf("http://other.example.org/o.qvx"), false},
            {"a domain that granted the monitor's", granting, true},
            {"local content", contextOf("file:///home/lab/l.qvx"), false},
            {"no code running", nullptr, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const int before = run.events();
            // The return value is the number of monitors told. With one monitor registered it is 1
            // or 0 and has to agree with the number of new events.
            EXPECT_EQ(announceStream(*player, ConnectionsRun::streamOf(stream), c.creator), c.heard ? 1 : 0);
            EXPECT_EQ(run.events() - before, c.heard ? 1 : 0);
        }

        // Taken out of the registry, it hears of nothing more.
        NetMonitorRegistry::of(*player).remove(monitor);
        EXPECT_EQ(announceStream(*player, ConnectionsRun::streamOf(stream), own), 0);
        run.make("stream", {server, kNullObjectAtom}, &stream);
        // Two of the five rows were heard, the monitor's own context and the granting one, so the
        // count is 1 + 2 = 3. The stream made after the removal adds nothing to it.
        EXPECT_EQ(run.events(), heardAtStart + 2);
    });
}

// listStreams: a new Vector.<NetStream> on every call, of the live streams
// in the order they were made, less those made by code the caller may not
// reach; a stream nobody holds goes with a collection, and so from the list.
TEST(NetMonitorScript, ListsTheStreamsItsCodeMayReach)
{
    ConnectionsRun run("http://example.com/lab.qvx");
    CorePlayer* player = run.bound.player();
    auto contextOf = [&](const char* url) { return contentContext(*player, url); };
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom monitor = kUndefinedAtom;
        ASSERT_EQ(run.make("monitor", {}, &monitor), "[object NetMonitor]");
        const auto list = [&] { return run.bound.call("call0", {monitor, run.text("listStreams")}); };
        // The vector's elements are copied out as atoms, so that one comparison covers their
        // number, their order and their identity.
        const auto listed = [&] {
            Atom streams = list();
            std::vector<Atom> out;
            const int n = std::stoi(run.get(streams, "length"));
            for (int i = 0; i < n; ++i)
                out.push_back(run.bound.call("get", {streams, run.number(i)}));
            return out;
        };
        // Held by the movie: the collections below leave it alone.
        run.bound.call("put", {run.bound.globalProperty("log"), run.text("monitor"), monitor});
        Atom empty = list();
        EXPECT_EQ(run.get(empty, "length"), "0");
        // The vector is not fixed in length. As it is a new one on each call, a caller may change
        // it without touching what others get.
        EXPECT_EQ(run.get(empty, "fixed"), "false");
        EXPECT_NE(list(), empty) << "a new vector each time";

        Atom server = run.connectedToServer();
        Atom a = kUndefinedAtom, b = kUndefinedAtom, other = kUndefinedAtom, granted = kUndefinedAtom;
        ASSERT_EQ(run.make("stream", {server, kNullObjectAtom}, &a), "[object NetStream]");
        ASSERT_EQ(run.make("stream", {server, kNullObjectAtom}, &b), "[object NetStream]");
        ASSERT_EQ(run.make("stream", {server, kNullObjectAtom}, &other), "[object NetStream]");
        ASSERT_EQ(run.make("stream", {server, kNullObjectAtom}, &granted), "[object NetStream]");
        // The streams are stored on the movie's log object as named properties, which keeps them
        // reachable for the collector. The local atoms would not do that, because the collection
        // below skips the stack.
        for (const auto& [name, held] : {std::pair {"a", a}, {"b", b}, {"other", other}, {"granted", granted}})
            run.bound.call("put", {run.bound.globalProperty("log"), run.text(name), held});
        EXPECT_EQ(listed(), (std::vector<Atom> {a, b, other, granted}));
        // Made by other code: another remote domain, and one that granted ours.
        ConnectionsRun::streamOf(other)->setCreatorContext(contextOf("http://other.example.org/o.qvx"));
        SecurityContext* granting = contextOf("http://granting.example.org/g.qvx");
        granting->addPermission(UrlResolution("http://example.com"), false);
        // The creator is changed after the streams were made, and the next list already follows
        // it. Reach is therefore judged at each call and not fixed at creation.
        ConnectionsRun::streamOf(granted)->setCreatorContext(granting);
        // The stream from the other domain drops out of the middle and the rest keep the order in
        // which they were made.
        EXPECT_EQ(listed(), (std::vector<Atom> {a, b, granted}));

        // A stream held by nobody: gone with a collection.
        run.bound.call("stream", {server, kNullObjectAtom});
        // Before the collection the unheld stream still counts: a, b, granted and the new one make
        // 4.
        EXPECT_EQ(listed().size(), 4u);
        // Pointers left on the native stack could keep the stream alive, so the stack is not
        // scanned. What the test still needs afterwards must be held by the movie, as the monitor
        // and the named streams are.
        player->gc()->collect(KKgc::CollectOptions::kSkipStackScan);
        // The next list is asked of this monitor, so the test must not go on if it was collected.
        ASSERT_EQ(run.get(run.bound.globalProperty("log"), "monitor"), "[object NetMonitor]");
        EXPECT_EQ(listed(), (std::vector<Atom> {a, b, granted}));
    });
}

// The registry lists its monitors in the order they joined; a removal
// takes out the one entry, a second removal does nothing.
TEST(NetMonitorScript, RegistryAddsAndRemovesInOrder)
{
    ConnectionsRun run("http://example.com/lab.qvx");
    CorePlayer* player = run.bound.player();
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        // This lookup does not create the registry, so it has to come before the first monitor is
        // made.
        EXPECT_EQ(NetMonitorRegistry::existing(*player), nullptr) << "made with the first monitor";
        Atom a = kUndefinedAtom, b = kUndefinedAtom;
        run.make("monitor", {}, &a);
        run.make("monitor", {}, &b);
        auto* first = static_cast<NetMonitorObject*>(atomPointer<OxmObject>(a));
        auto* second = static_cast<NetMonitorObject*>(atomPointer<OxmObject>(b));
        NetMonitorRegistry* registry = NetMonitorRegistry::existing(*player);
        ASSERT_NE(registry, nullptr);
        EXPECT_EQ(registry->liveMonitors(), (std::vector<NetMonitorObject*> {first, second}));
        registry->remove(first);
        // Removing an absent monitor must leave the list as it is: the second one stays, where a
        // removal by a stale position could take it out.
        registry->remove(first);
        EXPECT_EQ(registry->liveMonitors(), (std::vector<NetMonitorObject*> {second}));
        // A monitor that returns joins at the end and does not get its old place back, so the
        // order becomes second, first.
        registry->add(first);
        EXPECT_EQ(registry->liveMonitors(), (std::vector<NetMonitorObject*> {second, first}));
    });
}

// The registry does not keep its monitors alive: those nobody holds go
// with a collection, past the list's first block of entries, and the
// streams made after it reach only the monitor that is still held.
TEST(NetMonitorScript, MonitorsNobodyHoldsGoWithACollection)
{
    ConnectionsRun run("http://example.com/lab.qvx");
    CorePlayer* player = run.bound.player();
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom kept = kUndefinedAtom;
        run.make("monitor", {}, &kept);
        run.bound.call("put", {run.bound.globalProperty("log"), run.text("kept"), kept});
        // Eight monitors more than the first block holds force the list to grow. Together with the
        // held one that makes the initial capacity plus 9 entries, as counted below.
        for (uint32_t i = 0; i < NetMonitorRegistry::kInitialCapacity + 8; ++i)
            run.bound.call("monitor");
        NetMonitorRegistry& registry = NetMonitorRegistry::of(*player);
        EXPECT_EQ(registry.liveMonitors().size(), NetMonitorRegistry::kInitialCapacity + 9);
        // The new monitors are referred to by nothing but the registry and perhaps leftovers on
        // the stack, which is not scanned. If the registry held them strongly, they would survive
        // this call.
        player->gc()->collect(KKgc::CollectOptions::kSkipStackScan);
        const std::vector<NetMonitorObject*> live = registry.liveMonitors();
        ASSERT_EQ(live.size(), 1u);
        // The survivor must be the monitor on the log object, so the count alone is not enough.
        EXPECT_EQ(live[0], static_cast<NetMonitorObject*>(atomPointer<OxmObject>(kept)));
        run.bound.call("listen", {kept, run.text("netStreamCreate")});
        Atom server = run.connectedToServer();
        Atom stream = kUndefinedAtom;
        run.make("stream", {server, kNullObjectAtom}, &stream);
        // The announcement runs over a list that has just lost nearly all of its entries, and the
        // one monitor left hears of the stream once.
        EXPECT_EQ(run.events(), 1);
    });
}

// With the collector collecting at every allocation, the monitors nobody
// holds go by the allocations alone: none of them is told of the streams
// made after (none is touched once collected: a dead one would crash the
// announcement), and the monitor the movie holds hears of each; the
// streams nobody holds leave its list the same way.
TEST(NetMonitorScript, InStressModeCollectedMonitorsHearOfNoStream)
{
    ConnectionsRun run("http://example.com/lab.qvx", false, KKgc::GCConfig::kModeGreedy);
    CorePlayer* player = run.bound.player();
    // The bounds below are loose and say little unless the collector really runs at each
    // allocation, so the mode is confirmed first.
    ASSERT_TRUE(player->gc()->isGreedy());
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom kept = kUndefinedAtom;
        run.make("monitor", {}, &kept);
        run.bound.call("put", {run.bound.globalProperty("log"), run.text("kept"), kept});
        run.bound.call("listen", {kept, run.text("netStreamCreate")});
        // Each unheld monitor gets a listener too. One that was still told of a stream would leave
        // an event whose target is not the held monitor.
        constexpr int kUnheld = 16;
        for (int i = 0; i < kUnheld; ++i)
            run.bound.call("listen", {run.bound.call("monitor"), run.text("netStreamCreate")});
        Atom server = run.connectedToServer();
        constexpr int kStreams = 4;
        for (int i = 0; i < kStreams; ++i)
            run.bound.call("stream", {server, kNullObjectAtom});
        NetMonitorRegistry& registry = NetMonitorRegistry::of(*player);
        // With the held one, 17 monitors were made. Fewer than 16 left means that at least two
        // unheld ones are gone without a collection being asked for. The exact number is not
        // fixed, since some may still be reachable when the count is taken.
        EXPECT_LT(registry.liveMonitors().size(), size_t(kUnheld)) << "collected by the allocations alone";
        // Each event's target: the held monitor for every stream; an unheld
        // one only while the collector had not yet taken it.
        int heardByKept = 0, heardByOthers = 0;
        for (int i = 0; i < run.events(); ++i)
            (run.bound.call("get", {run.event(i), run.text("target")}) == kept ? heardByKept : heardByOthers) += 1;
        // The held monitor must have heard of all four streams, so collecting its neighbours in
        // the list does not make the announcement skip it.
        EXPECT_EQ(heardByKept, kStreams);
        // If all 16 unheld monitors had lived through the four streams, they would have heard 16 *
        // 4 = 64 events.
        EXPECT_LT(heardByOthers, kUnheld) << "the collected monitors were told nothing";
        // The streams nobody holds go the same way: what the list gives is
        // only what the collector still has (the list itself is held as a
        // root at once: a result left in the test's frame is not, and the
        // next call's allocations may collect it).
        const Atom listed = run.bound.call("call0", {kept, run.text("listStreams")});
        ASSERT_TRUE(isObjectAtom(listed)) << run.show(listed);
        // Reading the length and the elements allocates, and in this mode an allocation may
        // collect. The hold keeps the vector, and through it the streams it lists, alive until the
        // loop is done.
        const KKgc::ObjectHold<OxmObject> holdList(atomPointer<OxmObject>(listed));
        const int length = std::stoi(run.get(listed, "length"));
        // Four streams were made and none was stored anywhere, so the list may hold from none to
        // four. What it does hold must be a usable stream, which the loop checks.
        EXPECT_LE(length, kStreams);
        for (int i = 0; i < length; ++i)
            EXPECT_EQ(run.show(run.bound.call("get", {listed, run.number(i)})), "[object NetStream]");
    });
}

// After the prefix comes a header in hex: options made of a length, an id and perhaps a value,
// ended by a zero length. G:0101010d00 reads as option 01, option 0d and the end. A complete
// header with option 0d is kind 2, one without it is kind 1, and a text that cannot be read to the
// end of its header is kind 0.
TEST(NetGroupSpecifierText, KindsOfGroup)
{
    // The prefixed flag is separate from the kind because two functions are tested. The prefix
    // test takes either case and ignores what follows, while the kind needs an upper-case G and a
    // complete header. That is why g:010d00 is prefixed and still kind 0.
    struct Case {
        const char* text;
        int kind;
        bool prefixed;
    };
    const Case cases[] = {
        {"G:00", 1, true},
        {"G:010100", 1, true},
        {"G:010d00", 2, true},
        {"G:0101010d00", 2, true},
        {"G:020d0100", 2, true},        // a value after the id
        {"G:02820d00", 1, true},        // a two-byte id (0x10d) is not 0x0d
        {"G:010D00ABcd", 2, true},      // either case of digits, bytes after the header
        {"g:010d00", 0, true},
        {"G:", 0, true},
        {"G:0", 0, true},
        {"G:0101", 0, true},            // no end of header
        {"G:0501", 0, true},            // an option longer than the text
        {"G:01zz00", 0, true},
        {"G:818000", 0, true},          // a length that never ends
        {"room", 0, false},
        {"", 0, false},
        {"G", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(groupspecKind(c.text), c.kind);
        // The join of a new group follows this answer and not the kind, which is how g:0101 and
        // G:zz reach the session in the construction test.
        EXPECT_EQ(isGroupSpecifierText(c.text), c.prefixed);
    }
}

TEST(LocalConnectionScript, StoresItsClientAndDoesNothingElse)
{
    ConnectionsRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        // Listeners for four event types are added before the calls, so that a status or an error
        // raised by one of them would be counted. The total of zero events further down relies on
        // this.
        Atom l = run.bound.call("local");
        for (const char* type : {"status", "netStatus", "asyncError", "securityError"})
            run.bound.call("listen", {l, run.text(type)});
        EXPECT_EQ(run.get(l, "client"), "null");
        EXPECT_EQ(run.call(l, "connect", {run.text("_lab")}), "undefined");
        // Nobody has been set up to receive on this name, and the send still returns quietly, with
        // neither an error nor a status event.
        EXPECT_EQ(run.call(l, "send", {run.text("_lab"), run.text("hello"), run.number(1)}), "undefined");
        EXPECT_EQ(run.call(l, "allowDomain", {run.text("*")}), "undefined");
        EXPECT_EQ(run.call(l, "close"), "undefined");
        EXPECT_EQ(run.events(), 0);
        Atom client = run.bound.call("connection");
        EXPECT_EQ(run.put(l, "client", client), "undefined");
        EXPECT_EQ(run.bound.call("get", {l, run.text("client")}), client);
        // Here undefined is accepted and reads back as null. The client of a NetConnection or
        // NetStream refuses the same value with TypeError 2004 and keeps the old one.
        EXPECT_EQ(run.put(l, "client", kUndefinedAtom), "undefined");
        EXPECT_EQ(run.get(l, "client"), "null");
        EXPECT_EQ(run.get(l, "domain"), "null");
        // The write is accepted without an error and has no effect: the property reads false
        // afterwards.
        EXPECT_EQ(run.put(l, "isPerUser", kTrueAtom), "undefined");
        EXPECT_EQ(run.get(l, "isPerUser"), "false");
    });
}

TEST(NetConnectionsProbe, ClassLevelAnswers)
{
    using Kind = qorex::tvxrun::Outcome::Kind;
    // Each row is an expression with the outcome expected of it: Returned with the value as text,
    // or Raised with the error's class and number. The rows make their own objects, so nothing
    // carries over between them. They repeat several answers of the tests above without the test
    // movie, such as 2126 for a stream or a group on a connection that is not connected.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.net.LocalConnection.isSupported", Kind::Returned, "false"},
        {"zolvo.net.NetStream.CONNECT_TO_VRN", Kind::Returned, "connectToVRN"},
        {"zolvo.net.NetStream.DIRECT_CONNECTIONS", Kind::Returned, "directConnections"},
        {"zolvo.net.NetStream.createOnPlayStatusCompleteObject().code", Kind::Returned, "NetStream.Play.Complete"},
        {"zolvo.net.NetStream.createOnPlayStatusCompleteObject().level", Kind::Returned, "status"},
        {"new zolvo.net.NetConnection().connected", Kind::Returned, "false"},
        {"new zolvo.net.NetConnection().httpIdleTimeout", Kind::Returned, "0"},
        {"new zolvo.net.NetConnection().objectEncoding", Kind::Returned, "3"},
        {"new zolvo.net.NetConnection().uri", Kind::Returned, "null"},
        {"new zolvo.net.NetConnection().protocol", Kind::Raised, "ArgumentError #2126"},
        {"new zolvo.net.NetConnection().nearID", Kind::Raised, "ArgumentError #2126"},
        {"new zolvo.net.NetConnection().proxyType", Kind::Returned, "none"},
        {"new zolvo.net.NetConnection().maxPeerConnections", Kind::Returned, "8"},
        // No movie code runs in the probe: the running code's context is asked for before the URL.
        {"new zolvo.net.NetConnection().connect(\"vavezizuru:x\")", Kind::Raised, "SecurityError #2000"},
        {"zolvo.net.NetConnection.defaultObjectEncoding", Kind::Returned, "3"},
        {"new zolvo.net.NetStream(null)", Kind::Raised, "TypeError #2007"},
        {"new zolvo.net.NetStream(new zolvo.net.NetConnection())", Kind::Raised, "ArgumentError #2126"},
        {"new zolvo.net.NetStream(new zolvo.net.NetConnection(), null)", Kind::Raised, "ArgumentError #2126"},
        {"new zolvo.net.NetGroup(null, \"G:00\")", Kind::Raised, "TypeError #2007"},
        {"new zolvo.net.NetGroup(new zolvo.net.NetConnection(), \"G:00\")", Kind::Raised, "ArgumentError #2126"},
    });
}

} // namespace
} // namespace coreplayer::test
