// Bridged network objects in a bound player: commands reach a recording
// legacy class on the object's peer (or its command handler without one),
// argument buffers leave the collector's temporary stack as they found it,
// a throwing callback raises asyncError 2095, and netStatus events carry
// the members they are given.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;

// connection() makes a NetConnection, clip() a MovieClip; listen(target,
// type) sends that type's events to record(e), which pushes them on "log";
// throwing(x) throws an Error of x; echo(x) answers x.
const std::string kProgram = methodDeclaration("connection", 0) + methodDeclaration("clip", 0) + methodDeclaration("listen", 2)
    + methodDeclaration("record", 1) + methodDeclaration("throwing", 1) + methodDeclaration("echo", 1) + methodDeclaration("get", 2)
    + methodDeclaration("set", 3) + lateCallMethod(0) + methodDeclaration("init", 0)
    + R"(.body connection max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "NetConnection")
    constructprop qname(package("zolvo.net"), "NetConnection"), 0
    returnvalue
.body clip max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.display"), "MovieClip")
    constructprop qname(package("zolvo.display"), "MovieClip"), 0
    returnvalue
.body echo max_stack=1 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal1
    returnvalue
)" + std::string(kLogInitBody) + throwingBody("throwing") + addListenerBody("listen", "record") + pushToLogBody("record") + lateGetBody() + lateSetBody("set") + lateCallBody(0) + R"(.script init
    .trait method "connection" connection
    .trait method "clip" clip
    .trait method "listen" listen
    .trait method "record" record
    .trait method "throwing" throwing
    .trait method "echo" echo
    .trait method "get" get
    .trait method "set" set
    .trait method "call0" call0
    .trait slot "log"
)";

// The legacy class standing in for a peer's: each call kept with its
// receiver and arguments, answering 'answer'.
class RecordingLegacyClass final : public legacy::NativeHandler {
public:
    // Kept by the test after the call has returned, so the arguments are copied into a vector of
    // their own. The receiver is a bare pointer, used for identity checks while the test's root
    // keeps the object.
    struct Call {
        int32_t id;
        legacy::ScriptObject* self;
        std::vector<legacy::ScriptAtom> args;
    };
    void call(legacy::NativeCall& call) override
    {
        calls.push_back({call.id, call.thisObject, std::vector<legacy::ScriptAtom>(call.args.begin(), call.args.end())});
        // What the test puts in 'answer' travels back to the caller: a legacy 42 comes out of
        // invokeWithArgsArray as the VM integer 42.
        call.result = answer;
    }
    std::vector<Call> calls;
    legacy::ScriptAtom answer;
};

// Keeps the security contexts current, for the player and the legacy
// heap, whenever a peer's function runs.
class ContextRecordingClass final : public legacy::NativeHandler {
public:
    explicit ContextRecordingClass(PlayerSecurity& security) : security(security) { }
    void call(legacy::NativeCall& call) override
    {
        // Noted before the throw below, so a call that throws is counted as well.
        players.push_back(security.currentSecurityContext());
        // The player and the legacy heap hold the current context separately, and a switch that
        // reached just one of them would show up as a difference between the two lists.
        heaps.push_back(call.heap.currentSecurityContext());
        if (throwing)
            throwing->throwError(1001);
    }
    PlayerSecurity& security;
    Toplevel* throwing = nullptr;   // throws an Error there when set
    std::vector<const void*> players;
    std::vector<const void*> heaps;
};

// Counts the commands without a peer; throws on the command 'throwOn'.
class CountingHandler final : public CommandHandler {
public:
    Atom runCommand(Toplevel* top, uint32_t command, const Atom* args, uint32_t count) override
    {
        // Recorded ahead of the throw, so the throwing command appears in the lists too.
        commands.push_back(command);
        counts.push_back(count);
        lastArgument = count ? args[count - 1] : kUndefinedAtom;
        if (command == throwOn)
            top->throwError(1001);
        // Answering the argument count lets a test check from the return value that the whole
        // buffer arrived.
        return top->core()->intToAtom(int32_t(count));
    }
    std::vector<uint32_t> commands;
    std::vector<uint32_t> counts;
    Atom lastArgument = kUndefinedAtom;
    // The default matches none of the commands sent here, so a handler throws only when a test
    // asks for it.
    uint32_t throwOn = ~0u;
};

// A row of the class table no built-in class serves.
constexpr uint32_t kRecordedClass = 2107;

// A fixture that loads the script program into a bound player and drives connections from both
// sides. Script helpers such as connection(), listen() and get() are called through 'bound', while
// native calls go to the object directly. Classes and handlers on a test's stack are registered by
// address, so a test has to unbind or clear them before it ends.
class OxmBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        bound.enter([&] { ASSERT_TRUE(bound.load(kProgram, true)); });
    }
    void inEntry(const std::function<void()>& f) { bound.enter(f); }

    OxmCore* core() { return bound.core(); }
    Toplevel* top() { return bound.toplevel(); }
    // The player's own legacy heap and class table. Peers and values must come from this heap, as
    // the bridge works with the same one.
    LegacyGlobalObjects& legacyGlobals() { return bound.core()->legacyGlobals(); }
    Atom text(const char* s) { return core()->strings().internConstantString(s)->toAtom(); }
    String* name(const char* s) { return core()->strings().internConstantString(s); }
    std::string utf8(Atom value)
    {
        StringUtf8Copy copy(core()->atomToString(value));
        return std::string(copy.data(), size_t(copy.length()));
    }
    // Made by the script function, so the object has the movie's code as its maker and arrives
    // with a peer already attached.
    NetConnectionObject* connection() { return atomPointer<NetConnectionObject>(bound.call("connection")); }
    Atom get(Atom target, const char* member) { return bound.call("get", {target, text(member)}); }
    // The events recorded so far.
    std::vector<Atom> heard()
    {
        // The script pushes events onto this array in the order they arrive, and nothing clears
        // it: the result covers the whole test so far.
        ArrayObject* log = atomPointer<ArrayObject>(bound.globalProperty("log"));
        std::vector<Atom> out;
        for (uint32_t i = 0; i < log->getLength(); ++i)
            out.push_back(log->getUintProperty(i));
        return out;
    }
    // The elements are 0 up to count - 1, so the last argument tells whether a buffer was filled
    // to its end: for 10 elements it is 9.
    ArrayObject* arrayOf(uint32_t count)
    {
        ArrayObject* made = newAmf3Array(top(), count);
        for (uint32_t i = 0; i < count; ++i)
            made->setUintProperty(i, core()->intToAtom(int32_t(i)));
        return made;
    }

    PlayerFixture fixture;
    BoundPlayer bound {fixture};
};

TEST_F(OxmBridge, CommandsReachTheLegacyClassOnThePeer)
{
    inEntry([&] {
        RecordingLegacyClass recorded;
        recorded.answer = legacyGlobals().heap().number(42);
        // Commands find their class through this row of the table: attachPeer names the row, and
        // the table leads to 'recorded'.
        ASSERT_TRUE(legacyGlobals().table().bind(kRecordedClass, recorded));
        NetConnectionObject* object = connection();
        // The root keeps the peer alive through the whole test, also while it is detached from the
        // connection.
        legacy::ScriptObjectRoot peer(legacyGlobals().heap().makeObject());
        object->attachPeer(peer.get(), int32_t(kRecordedClass));

        EXPECT_EQ(object->invokeWithArgsArray(2, arrayOf(0)), core()->intToAtom(42));
        // Made empty and grown by the two stores, one number and one string, to check that both
        // kinds are converted for the legacy side.
        ArrayObject* two = newAmf3Array(top(), 0);
        two->setUintProperty(0, core()->intToAtom(7));
        two->setUintProperty(1, text("seven"));
        object->invokeWithArgsArray(5, two);
        // The script method close() sends its command through the same natives.
        CountingHandler learned;
        // With the peer gone the command goes to the handler, which learns the number that close()
        // sends. The test can then compare numbers without having one written into it.
        object->releasePeer();
        object->setCommandHandler(&learned);
        bound.call("call0", {object->atom(), text("close")});
        // 'learned' is local, so the object must not keep its address. With the peer attached
        // again the same script call now reaches the legacy class.
        object->setCommandHandler(nullptr);
        object->attachPeer(peer.get(), int32_t(kRecordedClass));
        bound.call("call0", {object->atom(), text("close")});
        // Unbound ahead of the checks, because a failing ASSERT returns at once and the table
        // would keep the address of a local object.
        legacyGlobals().table().unbind(kRecordedClass);

        // Two direct calls and one close(). The close() sent while the peer was detached went to
        // 'learned' and must not be counted here.
        ASSERT_EQ(recorded.calls.size(), 3u);
        EXPECT_EQ(recorded.calls[0].id, 2);
        EXPECT_TRUE(recorded.calls[0].args.empty());
        EXPECT_EQ(recorded.calls[0].self, peer.get());
        EXPECT_EQ(recorded.calls[1].id, 5);
        ASSERT_EQ(recorded.calls[1].args.size(), 2u);
        EXPECT_EQ(recorded.calls[1].args[0].numberValue(), 7);
        EXPECT_EQ(std::string(recorded.calls[1].args[1].stringRep()->text), "seven");
        ASSERT_EQ(learned.commands.size(), 1u);
        EXPECT_EQ(recorded.calls[2].id, int32_t(learned.commands[0]));

        // Released, the object has no peer: nothing is called.
        object->releasePeer();
        // Neither peer nor handler is left, so the call answers undefined and does not throw.
        EXPECT_EQ(object->invokeWithArgsArray(2, arrayOf(0)), kUndefinedAtom);
        EXPECT_EQ(recorded.calls.size(), 3u);
    });
}

TEST_F(OxmBridge, ThePeerItsMembersAndItsClassDispatcher)
{
    inEntry([&] {
        legacy::ScriptHeap& heap = legacyGlobals().heap();
        RecordingLegacyClass recorded;
        ASSERT_TRUE(legacyGlobals().table().bind(kRecordedClass, recorded));
        NetConnectionObject* object = connection();
        legacy::ScriptObjectRoot peer(heap.makeObject());
        legacy::ScriptAtom outcome;
        // Without a peer none of them reaches anything (a connection comes
        // with its legacy NetConnection, let go of here).
        ASSERT_NE(object->peer(), nullptr);
        // After this, setting a member has no effect, and callCore answers false without running
        // the handler, although the handler is passed to it directly.
        object->releasePeer();
        object->setPeerMember("k", core()->intToAtom(1));
        EXPECT_FALSE(object->callCore(recorded, 4, {}, outcome));
        EXPECT_TRUE(recorded.calls.empty());

        object->attachPeer(peer.get(), int32_t(kRecordedClass));
        object->setPeerMember("k", text("v"));
        // Read back on the legacy side, which shows that the VM string was converted on its way to
        // the peer.
        EXPECT_EQ(std::string(peer.get()->getMember("k").stringRep()->text), "v");

        recorded.answer = heap.number(8);
        const legacy::ScriptAtom argument = heap.number(1);
        // True says that the handler ran; its result arrives separately in 'outcome'.
        EXPECT_TRUE(object->callCore(recorded, 4, std::span(&argument, 1), outcome));
        EXPECT_EQ(outcome.numberValue(), 8);

        // The legacy value takes the last argument's place as it is.
        legacy::ScriptObjectRoot own(heap.makeObject());
        // The second argument is there to be replaced. It goes missing in the first call below and
        // survives in the second, where the legacy value is undefined.
        const Atom args[2] = {core()->intToAtom(3), text("replaced")};
        object->invokeWithLegacyLast(6, args, 2, legacy::ScriptAtom::object(own.get()));
        object->invokeWithLegacyLast(6, args, 2, legacy::ScriptAtom());
        legacyGlobals().table().unbind(kRecordedClass);
        object->releasePeer();

        ASSERT_EQ(recorded.calls.size(), 3u);
        EXPECT_EQ(recorded.calls[0].id, 4);
        EXPECT_EQ(recorded.calls[0].self, peer.get());
        ASSERT_EQ(recorded.calls[1].args.size(), 2u);
        EXPECT_EQ(recorded.calls[1].args[0].numberValue(), 3);
        // Compares pointers: the legacy object has to arrive itself, not as a copy that went
        // through the VM.
        EXPECT_EQ(recorded.calls[1].args[1].objectValue(), own.get());
        ASSERT_EQ(recorded.calls[2].args.size(), 2u);
        EXPECT_EQ(std::string(recorded.calls[2].args[1].stringRep()->text), "replaced");
    });
}

// Whoever calls, the peer works under the context of the code that made
// the object, and the caller's comes back after.
TEST_F(OxmBridge, PeerCallsRunUnderTheOwnersSecurityContext)
{
    inEntry([&] {
        PlayerSecurity& security = securityOf(*bound.core()->corePlayer());
        legacy::ScriptHeap& heap = legacyGlobals().heap();
        ContextRecordingClass recorded(security);
        ASSERT_TRUE(legacyGlobals().table().bind(kRecordedClass, recorded));
        NetConnectionObject* object = connection();
        // Fixed when the script made the connection, and so independent of whichever context is
        // current at the time of a call.
        SecurityContext* owner = object->ownerContext();
        ASSERT_NE(owner, nullptr) << "the connection was made by the movie's code";
        legacy::ScriptObjectRoot peer(heap.makeObject());
        object->attachPeer(peer.get(), int32_t(kRecordedClass));

        // A context from another address, so that owner and caller can be told apart in the lists.
        SecurityContext* caller = security.securityContexts().makeContext("http://caller.example.org/c.qvx", SandboxType::Remote, 10);
        ASSERT_NE(caller, owner);
        // With the caller's context current, and with none at all.
        for (SecurityContext* current : {caller, static_cast<SecurityContext*>(nullptr)}) {
            SCOPED_TRACE(current ? "caller's context" : "no context");
            // Both holders are set to the caller's context, since both are checked after the
            // calls.
            security.setCurrentSecurityContext(current);
            heap.setCurrentSecurityContext(current);
            recorded.players.clear();
            recorded.heaps.clear();
            // Three entry points into the peer are tried in turn, and callCore once more with a
            // throw, which makes the four entries expected below.
            object->invokeWithArgsArray(2, arrayOf(1));
            const Atom one = core()->intToAtom(1);
            object->invokeWithLegacyLast(3, &one, 1, heap.number(5));
            legacy::ScriptAtom outcome;
            EXPECT_TRUE(object->callCore(recorded, 4, {}, outcome));
            // A throw out of the peer's work puts the caller's back too.
            recorded.throwing = top();
            bool thrown = false;
            // The frame has to be in place before the try block, and beginCatch() is called first
            // in the handler, as the VM's exceptions need both.
            ExceptionFrame frame(core());
            try {
                object->callCore(recorded, 4, {}, outcome);
            } catch (const ScriptException&) {
                frame.beginCatch();
                thrown = true;
            }
            // Cleared so that the calls of the next round do not throw.
            recorded.throwing = nullptr;
            EXPECT_TRUE(thrown);
            EXPECT_EQ(recorded.players, std::vector<const void*>(4, owner));
            EXPECT_EQ(recorded.heaps, std::vector<const void*>(4, owner));
            // Holds for the null context as well: it has to be put back as null, not left as the
            // owner's.
            EXPECT_EQ(security.currentSecurityContext(), current);
            EXPECT_EQ(heap.currentSecurityContext(), current);
        }
        legacyGlobals().table().unbind(kRecordedClass);
        object->releasePeer();
    });
}

TEST_F(OxmBridge, ArgumentBuffersLeaveTheTemporaryStackAsFound)
{
    inEntry([&] {
        NetConnectionObject* object = connection();
        CountingHandler handler;
        handler.throwOn = 9;
        // The connection still has the peer it came with, and the counts below show that a handler
        // set here gets the commands all the same.
        object->setCommandHandler(&handler);
        // One small and one large list, so that the stack is checked for short and long argument
        // buffers alike.
        for (uint32_t count : {10u, 1001u}) {
            SCOPED_TRACE(count);
            // Made before the mark is taken, so that building the array has no part in the
            // comparison.
            ArrayObject* args = arrayOf(count);
            void* mark = core()->gc()->stackMark();
            EXPECT_EQ(object->invokeWithArgsArray(3, args), core()->intToAtom(int32_t(count)));
            EXPECT_EQ(core()->gc()->stackMark(), mark);
            // Elements start at 0, so with 1001 arguments the last one is 1000. A buffer cut short
            // would show here even if the count were right.
            EXPECT_EQ(handler.lastArgument, core()->intToAtom(int32_t(count - 1)));

            bool thrown = false;
            ExceptionFrame frame(core());
            try {
                // Command 9 throws while the argument buffer is in use. The code after the call is
                // skipped, so the stack has to be put back during unwinding.
                object->invokeWithArgsArray(9, args);
            } catch (const ScriptException&) {
                frame.beginCatch();
                thrown = true;
            }
            EXPECT_TRUE(thrown);
            EXPECT_EQ(core()->gc()->stackMark(), mark);
        }
        // Each size sends two commands, the plain one and the throwing one, both with the full
        // count.
        EXPECT_EQ(handler.counts, std::vector<uint32_t>({10, 10, 1001, 1001}));
        // The handler lives on this lambda's stack, so the connection must let go of it first.
        object->setCommandHandler(nullptr);
    });
}

TEST_F(OxmBridge, CallbacksIntoScript)
{
    inEntry([&] {
        NetConnectionObject* object = connection();
        Atom clip = bound.call("clip");
        // The functions are set as members of the clip, the receiver on which bridgeCallback looks
        // the name up.
        bound.call("set", {clip, text("onCue"), bound.globalProperty("throwing")});
        bound.call("set", {clip, text("onEcho"), bound.globalProperty("echo")});
        bound.call("listen", {clip, text("asyncError")});
        legacy::ScriptHeap& heap = legacyGlobals().heap();
        const legacy::ScriptAtom five = heap.number(5);

        legacy::ScriptAtom out;
        EXPECT_TRUE(object->bridgeCallback(name("onEcho"), std::span(&five, 1), atomPointer<OxmObject>(clip), &out));
        EXPECT_EQ(out.numberValue(), 5);
        // A missing callback answers false and resets 'out', which still held the 5 of the call
        // before. It is no error, so no event is expected.
        EXPECT_FALSE(object->bridgeCallback(name("onMissing"), {}, atomPointer<OxmObject>(clip), &out));
        EXPECT_TRUE(out.isUndefined());
        EXPECT_TRUE(heard().empty());

        // False here as well, so the return value does not tell a throwing callback from a missing
        // one; the asyncError event does.
        EXPECT_FALSE(object->bridgeCallback(name("onCue"), std::span(&five, 1), atomPointer<OxmObject>(clip), &out));
        const std::vector<Atom> events = heard();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(utf8(get(events[0], "type")), "asyncError");
        // rfind with position 0 finds a match only at the start, so this checks the prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(utf8(get(events[0], "text")).rfind("Error #2095", 0), 0u) << utf8(get(events[0], "text"));
        // The callback throws an Error of its argument, so the 5 that was passed in comes back as
        // the message of the original error inside the event.
        EXPECT_EQ(utf8(get(get(events[0], "error"), "message")), "5");
    });
}

TEST_F(OxmBridge, NetStatusEventsCarryTheirMembers)
{
    inEntry([&] {
        NetConnectionObject* object = connection();
        bound.call("listen", {object->atom(), text("netStatus")});
        // The outcome is the dispatcher's: not cancelled here.
        EXPECT_FALSE(object->dispatchNetStatus({.code = "A.B", .level = "status", .description = "said",
            .members = {{"zeta", core()->intToAtom(1)}, {"alpha", core()->intToAtom(2)}}}));
        legacy::ScriptHeap& heap = legacyGlobals().heap();
        const legacy::ScriptAtom number = heap.number(3);
        // An info that is a number, not an object, dispatches nothing: of the three calls in this
        // test two are heard, and the second of those carries the object below.
        EXPECT_FALSE(object->dispatchNetStatus({.info = &number}));
        legacy::ScriptObjectRoot given(heap.makeObject());
        given.get()->setMemberByName("m", heap.number(4));
        const legacy::ScriptAtom info = legacy::ScriptAtom::object(given.get());
        // The legacy object stands for the whole info: the script reads its member m as 4.
        object->dispatchNetStatus({.info = &info});

        const std::vector<Atom> events = heard();
        ASSERT_EQ(events.size(), 2u);
        // Every member is set once, in the order given; the order a for-in
        // loop then sees is the VM's dynamic table's.
        OxmObject* built = atomPointer<OxmObject>(get(events[0], "info"));
        std::vector<std::string> names;
        // Index 0 starts the walk and is also the answer when no member is left, which ends the
        // loop.
        for (int32_t i = built->nextNameIndex(0); i > 0; i = built->nextNameIndex(i))
            names.push_back(utf8(built->nextName(i)) + "=" + utf8(built->nextValue(i)));
        // Sorted because the walk follows the VM's table and not the order of insertion. The list
        // still shows a missing, extra or repeated member.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, std::vector<std::string>({"alpha=2", "code=A.B", "description=said", "level=status", "zeta=1"}));
        EXPECT_EQ(utf8(get(get(events[1], "info"), "m")), "4");
    });
}

} // namespace
} // namespace coreplayer::test
