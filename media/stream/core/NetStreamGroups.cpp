// A stream bound to a group (made with a group specifier on a connection
// with a peer session): it publishes a name into the group, or plays a
// name from it, through the connection's peer session; everything such a
// stream sends goes into the group, not to a server.

#include "media/stream/core/NetStreamCore.h"

#include "legacy/objects/ScriptObject.h"
#include "media/stream/core/StreamConnectionLink.h"

namespace media::stream {

using legacy::ScriptAtom;

namespace {

ScriptAtom arg(std::span<const ScriptAtom> args, size_t i) { return i < args.size() ? args[i] : ScriptAtom::undefined(); }

// Names travel in the group cut to this many characters.
constexpr size_t kGroupNameLimit = 64;

std::string bare(const std::string& name) { return name.rfind('/', 0) == 0 ? name.substr(1) : name; }

} // namespace

bool NetStreamCore::groupBound() const { return m_groupSpecifier.rfind("G:", 0) == 0; }

bool NetStreamCore::groupRouted() const { return groupBound() && m_connection && m_connection->routesGroups(); }

bool NetStreamCore::publishToGroup(std::span<const ScriptAtom> args)
{
    if (!groupBound())
        return false;
    const ScriptAtom name = arg(args, 3);
    if (name.isBoolean() && !name.booleanValue()) {
        if (m_connection)
            m_connection->unpublishFromGroup(*this);
        const std::string old = m_publishedName;
        m_publishedName.clear();
        m_mode = Mode::Idle;
        raiseStatus("NetStream.Unpublish.Success", "status", bare(old) + " is now unpublished.");
        return true;
    }
    const std::string text = name.isString() ? std::string(name.stringValue()).substr(0, kGroupNameLimit) : std::string();
    if (text.empty() || !m_connection || !m_connection->publishToGroup(*this, text)) {
        raiseStatus("NetStream.Publish.BadName", "error", "");
        return true;
    }
    m_publishedName = "/" + text;
    startPublishing(true);
    raiseStatus("NetStream.Publish.Start", "status", text + " is now published.");
    return true;
}

bool NetStreamCore::playFromGroup(const ScriptAtom& name)
{
    if (name.isBoolean() && !name.booleanValue()) {
        if (m_connection)
            m_connection->playFromGroup(*this, std::string());
        return true;
    }
    if (!name.isString())
        return true;
    const std::string text(name.stringValue());
    if (!m_connection || m_connection->playFromGroup(*this, text) != 0) {
        raiseStatus("NetStream.Play.Failed", "error", "");
        return true;
    }
    raiseStatus("NetStream.Play.Reset", "status", "Playing and resetting " + text);
    raiseStatus("NetStream.Play.Start", "status", "Started playing " + text);
    resetDecoding(false, false);
    // What the group delivers from now on is decoded, as a server's is;
    // its data starts with the play (no server tells of a start).
    startLocalPlayback(false);
    std::lock_guard hold(m_playback.lock());
    m_playState.started = true;
    m_playState.stopped = false;
    return true;
}

void NetStreamCore::resetForMulticastStream() { m_playback.reset(false, false); }

void NetStreamCore::reportMulticastStreamReset() { raiseStatus("NetStream.MulticastStream.Reset", "status", ""); }

bool NetStreamCore::sendToGroup(uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp)
{
    if (!m_connection || !m_connection->sendGroupMessage(*this, kind, bytes, timestamp))
        return false;
    countSentBytes(kind, uint32_t(bytes.size()));
    return true;
}

} // namespace media::stream
