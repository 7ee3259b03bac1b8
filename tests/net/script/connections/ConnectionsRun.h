#pragma once
// The test program and player of the network classes' script tests: the
// assembly of the methods that make, read and call the objects, a bound
// player with a recording peer-protocol session, and the recording command
// handler; post IDs are computed apart by a Python digest.

#include "net/script/connections/GroupProtocol.h"
#include "net/script/connections/GroupspecText.h"
#include "net/script/connections/LegacyNetGroupClass.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "net/script/connections/NetGroupCore.h"
#include "gc/collector/GC.h"
#include "gc/config/GCConfig.h"
#include "legacy/natives/SystemObjects.h"
#include "legacy/natives/NativeClassTable.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/NetConnectionIds.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "net/script/groups/NetMonitorNatives.h"
#include "net/script/groups/NetMonitorRegistry.h"
#include "player/core/player/SettingsManager.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/url/UrlResolution.h"
#include "player/system/script/ResponderNatives.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;

std::string makeBody(const std::string& name, const std::string& cls, int arguments)
{
    const std::string qname = "qname(package(\"zolvo.net\"), \"" + cls + "\")";
    std::string body = ".body " + name + " max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=1\n"
                       "    getlocal0\n    pushscope\n    findpropstrict " + qname + "\n";
    for (int i = 1; i <= arguments; ++i)
        body += "    getlocal" + std::to_string(i) + "\n";
    return body + "    constructprop " + qname + ", " + std::to_string(arguments) + "\n    returnvalue\n";
}

std::string makeMethod(const std::string& name, int arguments) { return methodDeclaration(name, arguments); }

// listen(target, type): the global method "heard" listens for 'type' on target.
const std::string kListenHeardBody = R"(.body listen max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    getlocal2
    getlocal0
    getproperty "heard"
    callpropvoid "addEventListener", 2
    returnvoid
)";

// responder(): a new Responder of the global method "heard" and the status
// function 'pushStatus' puts on the stack.
inline std::string responderBody(const std::string& pushStatus)
{
    return R"(.body responder max_stack=4 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "Responder")
    getlocal0
    getproperty "heard"
)" + pushStatus + R"(    constructprop qname(package("zolvo.net"), "Responder"), 2
    returnvalue
)";
}

// connection(), stream(c, peer), defaultStream(c), group(c, spec),
// local(), specifier(name), monitor() make objects; listen(target, type) sends that
// type's events to the log (heard); closer(event) closes the event's
// target; responder() answers a Responder whose result function logs its
// value and which has no status function; get, put and call0 ... call5 by name.
const std::string kProgram = makeMethod("connection", 0) + makeMethod("stream", 2) + makeMethod("defaultStream", 1)
    + makeMethod("group", 2) + makeMethod("local", 0) + makeMethod("specifier", 1) + makeMethod("monitor", 0) + makeMethod("listen", 2)
    + makeMethod("heard", 1) + makeMethod("closer", 1) + makeMethod("responder", 0) + makeMethod("get", 2) + makeMethod("put", 3) + lateCallMethod(0) + lateCallMethod(1)
    + lateCallMethod(2) + lateCallMethod(3) + lateCallMethod(5) + makeMethod("init", 0)
    + makeBody("connection", "NetConnection", 0) + makeBody("stream", "NetStream", 2) + makeBody("defaultStream", "NetStream", 1)
    + makeBody("group", "NetGroup", 2) + makeBody("local", "LocalConnection", 0) + makeBody("specifier", "GroupSpecifier", 1)
    + makeBody("monitor", "NetMonitor", 0)
    + kListenHeardBody + pushToLogBody("heard") + responderBody("    pushnull\n") + closeTargetBody("closer") + lateGetBody() + lateSetBody("put") + lateCallBody(0) + lateCallBody(1) + lateCallBody(2) + lateCallBody(3) + lateCallBody(5)
    + std::string(kLogInitBody) + R"(.script init
    .trait method "connection" connection
    .trait method "stream" stream
    .trait method "defaultStream" defaultStream
    .trait method "group" group
    .trait method "local" local
    .trait method "specifier" specifier
    .trait method "monitor" monitor
    .trait method "listen" listen
    .trait method "heard" heard
    .trait method "closer" closer
    .trait method "responder" responder
    .trait method "get" get
    .trait method "put" put
    .trait method "call0" call0
    .trait method "call1" call1
    .trait method "call2" call2
    .trait method "call3" call3
    .trait method "call5" call5
    .trait slot "log"
)";

std::string utf8(OxmCore* core, Atom value)
{
    StringUtf8Copy copy(core->atomToString(value));
    return std::string(copy.data(), size_t(copy.length()));
}

// The lines of 'log' joined by "; ", and the log emptied.
std::string drain(std::vector<std::string>& log)
{
    std::string out;
    for (const std::string& line : log)
        out += (out.empty() ? "" : "; ") + line;
    log.clear();
    return out;
}

// Logs "command: arg,arg,..." for each command; answers what 'answers'
// holds for the command (undefined otherwise) after 'onCommand' has run.
class RecordingHandler final : public CommandHandler {
public:
    Atom runCommand(Toplevel* top, uint32_t command, const Atom* args, uint32_t count) override
    {
        std::string line = std::to_string(command) + ":";
        for (uint32_t i = 0; i < count; ++i)
            line += (i ? "," : " ") + utf8(top->core(), args[i]);
        log.push_back(line);
        if (onCommand)
            onCommand(command, args, count);
        auto answer = answers.find(command);
        return answer == answers.end() ? kUndefinedAtom : top->core()->doubleToAtom(answer->second);
    }
    std::string joined() { return drain(log); }
    std::vector<std::string> log;
    std::map<uint32_t, double> answers;
    std::function<void(uint32_t, const Atom*, uint32_t)> onCommand;
};

std::string hex(const uint8_t* bytes, size_t count)
{
    std::string out;
    char digits[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        out += digits;
    }
    return out;
}

// A peer-protocol session that joins every group, logs each operation with
// its arguments (message bytes in hexadecimal) and answers fixed values.
class RecordingSession final : public GroupProtocol {
public:
    bool isGroupReady() override { return ready; }
    bool joinGroup(const std::string& specifier, NetGroupCore*) override { return note("join " + specifier), true; }
    void leaveGroup(NetGroupCore*) override { note("leave"); }
    bool post(NetGroupCore*, const uint8_t* bytes, size_t count) override { return note("post " + hex(bytes, count)), postSucceeds; }
    std::string sendToNearest(NetGroupCore*, const uint8_t* bytes, size_t count, const OptionalText& address, const OptionalText& second,
                              const OptionalText& third) override
    {
        note("nearest " + hex(bytes, count) + " " + text(address) + " " + text(second) + " " + text(third));
        return "sent";
    }
    std::string sendToNeighbor(NetGroupCore*, const uint8_t* bytes, size_t count, const OptionalText& mode) override
    {
        note("neighbor " + hex(bytes, count) + " " + text(mode));
        return "sent";
    }
    OptionalText receiveMode(NetGroupCore*) override { return note("receiveMode"), OptionalText("exactPeerID"); }
    void setReceiveMode(NetGroupCore*, const std::string& mode) override { note("setReceiveMode " + mode); }
    double estimatedMemberCount(NetGroupCore*) override { return note("members"), 12; }
    double neighborCount(NetGroupCore*) override { return note("neighbors"), 3; }
    std::string localCoverageFrom(NetGroupCore*) override { return note("coverageFrom"), "0"; }
    std::string localCoverageTo(NetGroupCore*) override { return note("coverageTo"), "f"; }
    OptionalText convertPeerIDToGroupAddress(NetGroupCore*, const std::string& peer) override { return note("address " + peer), peer; }
    std::string replicationStrategy(NetGroupCore*) override { return note("strategy"), "rarestFirst"; }
    void setReplicationStrategy(NetGroupCore*, const std::string& strategy) override { note("setStrategy " + strategy); }
    void updateHaveObjects(NetGroupCore*, uint64_t start, uint64_t end, bool add) override { note(range("have", start, end, add)); }
    void updateWantObjects(NetGroupCore*, uint64_t start, uint64_t end, bool add) override { note(range("want", start, end, add)); }
    void writeRequestedObject(NetGroupCore*, int32_t id, const uint8_t* bytes, size_t count) override
    {
        note("write " + std::to_string(id) + " " + hex(bytes, count));
    }
    void denyRequestedObject(NetGroupCore*, int32_t id) override { note("deny " + std::to_string(id)); }
    bool addNeighbor(NetGroupCore*, const std::string& peer) override { return note("addNeighbor " + peer), true; }
    bool addMemberHint(NetGroupCore*, const std::string& peer) override { return note("addHint " + peer), false; }
    std::array<double, 8> groupInfo(NetGroupCore*) override { return {1, 2, 3, 4, 5, 6, 7, 8}; }

    std::string joined() { return drain(log); }
    // The same without the leaves of groups that nothing holds any more: a
    // collection may take them at any allocation.
    std::string joinedBesidesLeaves()
    {
        std::erase(log, std::string("leave"));
        return drain(log);
    }
    bool ready = true;
    bool postSucceeds = true;
    std::vector<std::string> log;

private:
    void note(const std::string& line) { log.push_back(line); }
    static std::string text(const OptionalText& t) { return t ? *t : "<none>"; }
    static std::string range(const char* what, uint64_t start, uint64_t end, bool add)
    {
        return std::string(what) + " " + std::to_string(start) + " " + std::to_string(end) + (add ? " add" : " remove");
    }
};

class ConnectionsRun {
public:
    // 'debugging' runs the player with its debugger, so errors carry their
    // texts; 'collectorMode' is the player's collector mode (0: the default).
    explicit ConnectionsRun(const char* movieURL = "app:/lab.qvx", bool debugging = false, uint32_t collectorMode = 0)
        : fixture(collectorMode), bound(fixture, options(movieURL, debugging))
    {
        // What a player session serves: the legacy NetGroup class, which
        // every group's peer runs on.
        bound.core()->legacyGlobals().table().serve(legacy::SystemObjects::kNetGroupClass, &groupClass);
    }

    // Outlive the player: groups leave their session when they go.
    RecordingSession session;
    LegacyNetGroupClass groupClass;
    CollectorFixture fixture;
    BoundPlayer bound;

    OxmCore* core() { return bound.core(); }
    // Interned: a name such as "length" is then the core's own string, which
    // a collection between making it and the call using it cannot take (the
    // collector may run at every allocation in the stress-mode tests).
    Atom text(const char* s) { return s ? core()->strings().internStringUTF8(s)->toAtom() : kNullObjectAtom; }
    Atom number(double v) { return core()->doubleToAtom(v); }
    std::string show(Atom value) { return utf8(core(), value); }
    // The value's text, or "<Class> #<errorID>" of what the call raised.
    std::string attempt(const std::function<Atom()>& call)
    {
        Atom result = kUndefinedAtom;
        Thrown thrown = bound.raisedBy([&] { result = call(); });
        if (!thrown.raised)
            return show(result);
        return show(bound.toplevel()->getPublicProperty(thrown.exception->atom(), core()->strings().internConstantString("name")))
            + " #" + std::to_string(thrown.id);
    }
    std::string call(Atom object, const char* name, std::vector<Atom> args = {})
    {
        const std::string function = "call" + std::to_string(args.size());
        args.insert(args.begin(), {object, text(name)});
        return attempt([&] { return bound.call(function.c_str(), args); });
    }
    std::string get(Atom object, const char* name)
    {
        return attempt([&] { return bound.call("get", {object, text(name)}); });
    }
    std::string put(Atom object, const char* name, Atom value)
    {
        return attempt([&] {
            bound.call("put", {object, text(name), value});
            return kUndefinedAtom;
        });
    }
    std::string make(const char* maker, std::vector<Atom> args, Atom* made)
    {
        return attempt([&] { return *made = bound.call(maker, args); });
    }

    Atom log() { return bound.globalProperty("log"); }
    int events() { return std::stoi(get(log(), "length")); }
    Atom event(int i) { return bound.call("get", {log(), number(i)}); }
    // Of event 'i': its type and its info's code, level and group (the
    // group as "same" when it is 'group').
    std::string status(int i, Atom group = kNullObjectAtom)
    {
        Atom info = bound.call("get", {event(i), text("info")});
        Atom inGroup = bound.call("get", {info, text("group")});
        return get(event(i), "type") + " " + get(info, "code") + " " + get(info, "level")
            + (inGroup == group && group != kNullObjectAtom ? " same" : " " + show(inGroup));
    }

    static NetConnectionObject* connectionOf(Atom a) { return static_cast<NetConnectionObject*>(atomPointer<OxmObject>(a)); }
    static NetStreamObject* streamOf(Atom a) { return static_cast<NetStreamObject*>(atomPointer<OxmObject>(a)); }
    static NetGroupObject* groupOf(Atom a) { return static_cast<NetGroupObject*>(atomPointer<OxmObject>(a)); }

    // A connection that is connected over 'session'.
    Atom connected(RecordingSession* session)
    {
        Atom c = bound.call("connection");
        connectionOf(c)->core().setConnected(true);
        connectionOf(c)->core().setGroupProtocol(session);
        return c;
    }
    // A connection that counts as connected to a server, with no session:
    // streams may be made on it, and its commands reach a test's handler.
    Atom connectedToServer()
    {
        Atom c = bound.call("connection");
        connectionOf(c)->core().setConnected(true);
        return c;
    }
    // The specifier text of a group named 'name' with peer-to-peer off
    // (served through the server) or on, from GroupSpecifier's own code.
    std::string specifier(const char* name, bool peerToPeerDisabled)
    {
        Atom spec = bound.call("specifier", {text(name)});
        put(spec, "peerToPeerDisabled", peerToPeerDisabled ? kTrueAtom : kFalseAtom);
        return call(spec, "groupspecWithAuthorizations");
    }
    // A group "room" joined on 'c', with the session's log emptied after.
    Atom joinedGroup(Atom c, bool peerToPeerDisabled)
    {
        Atom group = kUndefinedAtom;
        make("group", {c, text(specifier("room", peerToPeerDisabled).c_str())}, &group);
        session.joined();
        return group;
    }

private:
    static BoundPlayer::Options options(const char* movieURL, bool debugging)
    {
        BoundPlayer::Options o;
        o.movieURL = movieURL;
        o.debugging = debugging;
        return o;
    }
};

// The security context of remote or local content at 'url'.
[[maybe_unused]] SecurityContext* contentContext(CorePlayer& player, const char* url)
{
    return player.security().securityContexts().getContextForContent(UrlResolution(url), 10, true, 1, nullptr, false, nullptr, true);
}

[[maybe_unused]] std::vector<std::string> pythonDigests(const std::vector<std::string>& jsonValues)
{
    std::string command = "python3 " MESSAGE_DIGEST;
    for (const std::string& value : jsonValues)
        command += " '" + value + "'";
    std::vector<std::string> lines;
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    if (!pipe)
        return lines;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        lines.push_back(text);
    }
    EXPECT_EQ(qx::test::closeToolOutput(pipe), 0);
    return lines;
}

} // namespace
} // namespace coreplayer::test
