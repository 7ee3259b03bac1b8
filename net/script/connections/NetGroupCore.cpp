/*
 * Runs a peer group's commands against the connection's protocol session and turns the session's
 * answers back into script values. handleCommand is the way in: it sends a join to join, applies
 * the connection checks to everything but a close, then checks the arguments of each command
 * before the session sees them. Values to send pass through serialize, which yields both the bytes
 * and their digest; deserialize picks its codec by the same test, so the two must change together.
 * The session is reached through the connection and may be absent, in which case commands answer
 * with neutral values. The callback flag raised during event dispatch decides whether a close
 * happens at once or is left pending.
 */
#include "net/script/connections/NetGroupCore.h"

#include "base/Saturating.h"
#include "legacy/oxmamf/AmfCodecHandle.h"
#include "legacy/oxmamf/OxmAmfReader.h"
#include "legacy/oxmamf/OxmAmfWriter.h"
#include "net/address/Digest.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/config/GlobalsSettings.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/SettingsManager.h"
#include "player/vm/caller/CallerContext.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/serialization/NativeByteStreams.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/system/script/ResponderNatives.h"
#include "net/script/connections/GroupspecText.h"
#include "net/script/amf/PlayerAmfClasses.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "net/script/requests/URLRequestOperations.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>
#include <vector>

namespace coreplayer {

using namespace qorex;

namespace {

// The script VM's AMF encoding, which the connection's writer uses while it
// offers no legacy object; with one, messages are AMF0.
constexpr uint32_t kMessageEncoding = 3;
constexpr uint32_t kLegacyMessageEncoding = 0;

class VectorSink final : public NativeByteSink {
public:
    // Appends, so a writer may deliver one message in several pieces and data holds them in order.
    void write(const void* bytes, uint32_t count) override
    {
        const auto* p = static_cast<const uint8_t*>(bytes);
        data.insert(data.end(), p, p + count);
    }
    std::vector<uint8_t> data;
};

std::string utf8Of(Atom value) { return utf8Text(atomPointer<String>(value)); }

// A string argument as text; none for null and undefined. False for any
// other value (the command then does nothing).
bool optionalText(Atom value, OptionalText* out)
{
    // An empty string counts as text here, not as none.
    if (isStringAtom(value)) {
        *out = utf8Of(value);
        return true;
    }
    out->reset();
    return isNullOrUndefinedAtom(value);
}

Atom textAtom(Toplevel* top, const std::string& text)
{
    return CoreStrings::of(top->core()).newStringUTF8(text.data(), int32_t(text.size()))->toAtom();
}

// A send's result text; null when nothing was sent for want of a group.
Atom sendResultAtom(Toplevel* top, const std::string& result) { return result.empty() ? kNullObjectAtom : textAtom(top, result); }

bool isIntegerArgument(Atom value)
{
    if (isIntegerAtom(value))
        return true;
    if (!isDoubleAtom(value))
        return false;
    // A whole number may be stored as a double: 7.0 passes, while 7.5, 2147483648.0, NaN and the
    // infinities do not. This check is what lets callers narrow the value to int32 without
    // changing it.
    const double d = boxedDoubleValue(value);
    return std::isfinite(d) && d == std::trunc(d) && d >= INT32_MIN && d <= INT32_MAX;
}

} // namespace

NetGroupCore::~NetGroupCore() { detach(); }

// Looked up on each use and not kept, so once the connection is forgotten every caller gets null.
GroupProtocol* NetGroupCore::protocol() const { return m_connection ? m_connection->groupProtocol() : nullptr; }

// 0 stands for a group without a script object, which is what the base class reports.
int32_t NetGroupCore::groupId() const
{
    NetGroupObject* object = scriptObject();
    return object ? object->groupId() : 0;
}

// Without a script object a status of any other level is dropped, and the description and details
// of an error are not passed on.
void NetGroupCore::dispatchStatus(const GroupStatus& status)
{
    if (status.level == "error" && m_connection)
        m_connection->postStatus(status.code, status.level, groupId());
}

void NetGroupCore::close()
{
    if (!m_connection)
        return;
    // Posted before the group leaves the session, and only when the connection has a script
    // object.
    if (m_connection->scriptObject())
        m_connection->postStatus("NetGroup.Connect.Closed", "status", groupId());
    // Does not look at m_joined, so the session is told to leave even when the join did not
    // succeed.
    if (GroupProtocol* session = protocol())
        session->leaveGroup(this);
    m_joined = false;
}

// The order matters: close and protocol both go through m_connection, so it is cleared last. The
// session is told to forget this core even when the connection has already dropped and close is
// skipped, because the core may be about to be deleted. A second call finds no connection and does
// nothing.
void NetGroupCore::detach()
{
    if (m_connection && m_connection->isConnected())
        close();
    if (GroupProtocol* session = protocol())
        session->forgetGroup(this);
    m_connection = nullptr;
}

std::string NetGroupCore::serialize(Toplevel* top, Atom value, std::string* digest)
{
    VectorSink sink;
    OxmBridgeObject* owner = m_connection ? m_connection->scriptConnection() : nullptr;
    // deserialize makes the same choice, so both directions depend on whether the connection's
    // script object has a legacy peer at that moment.
    if (owner && owner->peer()) {
        // The codec the owner picks: its values in AMF0.
        PlayerAmfClasses classes(static_cast<PlayerToplevel*>(top));
        const legacy::AmfOwner amfOwner = classes.ownerWith(kLegacyMessageEncoding);
        legacy::AmfCodecHandle codec;
        codec.initWriter(owner->playerCore()->legacyGlobals().heap(), &amfOwner, false);
        // Both checks are needed: the writer can refuse the value, or the stream can fail although
        // the writer accepted it. Either way the script gets an error and no partial message is
        // sent.
        if (!codec.scriptWriter()->writeScriptValue(value) || codec.codec()->stream().failed())
            top->throwError(kNotImplemented);
        // Copied out here because the codec and its stream end with this block.
        sink.data = codec.codec()->stream().bytes();
    } else {
        static_cast<PlayerToplevel*>(top)->writeObject(kMessageEncoding, sink, value);
    }
    *digest = messageId(sink.data.data(), sink.data.size());
    // messageId answers an empty string only when hashing failed; a message without its identifier
    // is not sent.
    if (digest->empty())
        top->throwError(kNotImplemented);
    return std::string(sink.data.begin(), sink.data.end());
}

std::string NetGroupCore::messageId(const uint8_t* bytes, size_t count)
{
    uint8_t sum[32];
    if (!qnet::computeSHA256(bytes, count, sum))
        return std::string();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string digest;
    // Each byte gives its high half first: 0xa7 becomes "a7" and 0x05 becomes "05", so 32 bytes
    // always make 64 digits.
    for (uint8_t b : sum) {
        digest.push_back(kDigits[b >> 4]);
        digest.push_back(kDigits[b & 0x0f]);
    }
    return digest;
}

Atom NetGroupCore::deserialize(Toplevel* top, const uint8_t* bytes, size_t count)
{
    OxmBridgeObject* owner = m_connection ? m_connection->scriptConnection() : nullptr;
    if (owner && owner->peer()) {
        PlayerAmfClasses classes(static_cast<PlayerToplevel*>(top));
        const legacy::AmfOwner amfOwner = classes.ownerWith(kLegacyMessageEncoding);
        legacy::AmfCodecHandle codec;
        codec.initReader(owner->playerCore()->legacyGlobals().heap(), &amfOwner, bytes, count);
        // Without a reader for these bytes the message counts as unreadable and becomes undefined.
        return codec.scriptReader() ? codec.scriptReader()->readScriptValue() : kUndefinedAtom;
    }
    MemoryByteSource source(bytes, count);
    // The frame has to exist before the read starts, since the catch below uses it to restore the
    // VM's state. A script error raised by a malformed message ends here as undefined and does not
    // reach the code that delivers messages; other C++ exceptions still pass through.
    ExceptionFrame frame(top->core());
    try {
        return static_cast<PlayerToplevel*>(top)->readObject(kMessageEncoding, source);
    } catch (const ScriptException&) {
        frame.beginCatch();
        // Without this the VM would still hold the swallowed error as pending.
        top->core()->errors().clearPendingException();
    }
    return kUndefinedAtom;
}

// Ends in one of four ways: silently, with a Failed status, with a Rejected status, or with the
// session's answer in m_joined. Script errors are not used to report a bad specifier.
void NetGroupCore::join(Toplevel* top, const Atom* args, uint32_t count)
{
    // The specifier follows the connection; none, or the administrator's
    // refusal of peer-to-peer networking: the group never joins.
    if (globalsOf(*m_player).settings().rtmfpP2PDisable || count < 2 || !isStringAtom(args[1]))
        return;
    // Stored before it is checked and kept when the join fails or is rejected, so handleCommand
    // can still ask for its kind later.
    m_groupspec = utf8Of(args[1]);
    if (!isGroupSpecifierText(*m_groupspec)) {
        m_connection->postStatus("NetGroup.Connect.Failed", "error", groupId());
        return;
    }
    // A peer-to-peer group relays to its neighbours: the user's settings
    // may refuse that for the calling content, and the group is rejected.
    if (groupspecKind(*m_groupspec) == 1
        && m_player->settingsManager().isPeerToPeerRefused(callerSecurityContext(static_cast<PlayerToplevel*>(top)), true)) {
        m_connection->postStatus("NetGroup.Connect.Rejected", "error", groupId());
        return;
    }
    // Without a session m_joined stays false and no status is posted from here.
    if (GroupProtocol* session = protocol())
        m_joined = session->joinGroup(*m_groupspec, this);
}

Atom NetGroupCore::handleCommand(Toplevel* top, uint32_t command, const Atom* args, uint32_t count)
{
    if (command == kJoin) {
        join(top, args, count);
        return kUndefinedAtom;
    }
    // A close skips both checks, so a group can still be closed after its connection has dropped.
    // A core with no connection skips them too and falls through to the answers given without a
    // session.
    if (command != kClose && m_connection) {
        if (!m_connection->isConnected())
            top->throwArgumentError(kGroupConnectionNotConnected);
        if (m_groupspec && groupspecKind(*m_groupspec) == 1 && !m_connection->scriptObject())
            top->throwError(kGroupNotServed);
    }
    if (command == kClose) {
        // Inside a callback only the flag is set, so the group is not torn down while its own
        // event is being dispatched. Several closes in one callback leave a single pending one.
        if (m_inCallback)
            m_closePending = true;
        else
            close();
        return kUndefinedAtom;
    }
    // May be null from here on; each case has to provide its own answer for that.
    GroupProtocol* session = protocol();
    std::string digest;
    switch (command) {
    case kPost: {
        // Undefined marks a call with the wrong number of arguments; null below marks a message
        // that was not sent.
        if (count != 1)
            return kUndefinedAtom;
        // Runs before the session is considered, so a value that cannot be written raises its
        // error even when there is nowhere to send it.
        const std::string bytes = serialize(top, args[0], &digest);
        const bool sent = session && session->post(this, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return sent ? textAtom(top, digest) : kNullObjectAtom;
    }
    case kSendToNearest: {
        OptionalText address, second, third;
        // The message is first and the three texts after it may be null or undefined, but all four
        // must be present.
        if (count != 4 || !optionalText(args[1], &address) || !optionalText(args[2], &second) || !optionalText(args[3], &third))
            return kUndefinedAtom;
        const std::string bytes = serialize(top, args[0], &digest);
        return sendResultAtom(top, session ? session->sendToNearest(this, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                                    address, second, third)
                                           : std::string());
    }
    case kSendToNeighbor: {
        OptionalText mode;
        if (count != 2 || !optionalText(args[1], &mode))
            return kUndefinedAtom;
        const std::string bytes = serialize(top, args[0], &digest);
        return sendResultAtom(top, session ? session->sendToNeighbor(this, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), mode)
                                           : std::string());
    }
    case kGetReceiveMode: {
        const OptionalText mode = session ? session->receiveMode(this) : OptionalText();
        return mode ? textAtom(top, *mode) : kNullObjectAtom;
    }
    case kSetReceiveMode:
        if (session && count == 1 && isStringAtom(args[0]))
            session->setReceiveMode(this, utf8Of(args[0]));
        return kUndefinedAtom;
    case kGetEstimatedMemberCount:
        return top->core()->doubleToAtom(session ? session->estimatedMemberCount(this) : 0);
    case kGetNeighborCount:
        return top->core()->doubleToAtom(session ? session->neighborCount(this) : 0);
    case kGetLocalCoverageFrom:
        return textAtom(top, session ? session->localCoverageFrom(this) : std::string());
    case kGetLocalCoverageTo:
        return textAtom(top, session ? session->localCoverageTo(this) : std::string());
    case kGetReplicationStrategy:
        return textAtom(top, session ? session->replicationStrategy(this) : std::string());
    case kSetReplicationStrategy:
        if (session && count == 1 && isStringAtom(args[0]))
            session->setReplicationStrategy(this, utf8Of(args[0]));
        return kUndefinedAtom;
    case kUpdateHaveBlocks:
    case kUpdateWantBlocks: {
        // Nothing is coerced: the number 1 in place of the boolean makes the command do nothing.
        if (count != 3 || !isBooleanAtom(args[0]) || !isNumberAtom(args[1]) || !isNumberAtom(args[2]) || !session)
            return kUndefinedAtom;
        const bool add = args[0] == kTrueAtom;
        const uint64_t start = base::saturatingToUInt64(numberAtomValue(args[1]));
        const uint64_t end = base::saturatingToUInt64(numberAtomValue(args[2]));
        if (command == kUpdateHaveBlocks)
            session->updateHaveObjects(this, start, end, add);
        else
            session->updateWantObjects(this, start, end, add);
        return kUndefinedAtom;
    }
    case kWriteRequestedBlock: {
        // The range check has already been made here, so the saturating conversion below never
        // alters the number: 7.0 arrives as 7.
        if (count != 2 || !isIntegerArgument(args[0]))
            return kUndefinedAtom;
        const std::string bytes = serialize(top, args[1], &digest);
        if (session)
            session->writeRequestedObject(this, base::saturatingToInt32(numberAtomValue(args[0])), reinterpret_cast<const uint8_t*>(bytes.data()),
                                          bytes.size());
        return kUndefinedAtom;
    }
    case kDenyRequestedBlock:
        if (session && count == 1 && isIntegerArgument(args[0]))
            session->denyRequestedObject(this, base::saturatingToInt32(numberAtomValue(args[0])));
        return kUndefinedAtom;
    case kAddNeighbor:
    case kAddMemberHint: {
        if (count != 1 || !isStringAtom(args[0]))
            return kUndefinedAtom;
        // False means the peer could not be added; undefined, above, means the argument was not a
        // string.
        if (!session)
            return kFalseAtom;
        const std::string peer = utf8Of(args[0]);
        return (command == kAddNeighbor ? session->addNeighbor(this, peer) : session->addMemberHint(this, peer)) ? kTrueAtom : kFalseAtom;
    }
    default:
        return kUndefinedAtom;
    }
}

NetGroupScriptCore::~NetGroupScriptCore()
{
    // Must run in this destructor: scriptObject still answers with the object here, so the closing
    // status carries the group's id. By the time the base destructor runs, the override is gone,
    // and its own detach finds no connection left.
    detach();
    // Null when the object went first and called objectDestroyed.
    if (m_object)
        m_object->coreDestroyed();
    m_object = nullptr;
}

void NetGroupScriptCore::dispatchStatus(const GroupStatus& status)
{
    if (!m_object)
        return;
    // Covers the whole dispatch, so a close called by a listener is deferred.
    m_inCallback = true;
    Atom details = status.details ? textAtom(m_object->toplevel(), *status.details) : kUndefinedAtom;
    // The event borrows its text pointers from status, which must stay alive until the dispatch
    // returns. A missing description is passed as null, missing details as undefined.
    m_object->dispatchNetStatus({.code = status.code.c_str(), .level = status.level.c_str(),
        .description = status.description ? status.description->c_str() : nullptr, .details = details});
    m_inCallback = false;
}

void NetGroupScriptCore::dispatchEvent(const char* code, std::initializer_list<std::pair<const char*, Atom>> members)
{
    if (!m_object)
        return;
    m_inCallback = true;
    m_object->dispatchNetStatus({.code = code, .level = "status", .members = members});
    m_inCallback = false;
}

void NetGroupScriptCore::deliverResult(int kind, ResponderObject* responder, Atom value)
{
    if (!responder)
        return;
    // Any kind other than 1 goes to the status function.
    ResponderObject::invoke(responder, kind == 1 ? responder->result() : responder->status(), value);
}

} // namespace coreplayer
