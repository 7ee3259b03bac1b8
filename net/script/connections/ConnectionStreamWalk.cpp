// The player's connections and their streams as NetMonitor.listStreams
// sees them (declared with the monitors' registry): the sessions of the
// legacy NetConnection class the player serves, each with the context of
// the code that made it (a script-VM connection's owner, a legacy one's
// object key) and its linked streams; a script-VM stream whose object is
// already going is left out.

#include "net/script/groups/NetMonitorRegistry.h"

#include "legacy/natives/SystemObjects.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "net/script/connections/BoundNetConnectionSession.h"
#include "net/script/connections/LegacyNetConnectionClass.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "net/script/connections/ScriptBoundNetStreamCore.h"
#include "net/script/connections/SessionStreamLink.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"

namespace coreplayer {

namespace {

class Collect final : public SessionVisitor {
public:
    Collect(PlayerSecurity& security, std::vector<MonitoredConnection>& out) : m_security(security), m_out(out) { }

    void visit(NetConnectionSession& session) override
    {
        MonitoredConnection connection;
        if (session.isBound()) {
            if (NetConnectionObject* object = static_cast<BoundNetConnectionSession&>(session).scriptVmObject())
                connection.context = object->ownerContext();
        } else if (legacy::ScriptObject* object = session.scriptObject()) {
            connection.context = m_security.contextOfKey(object->securityContext());
        }
        for (media::stream::NetStreamCore* stream : session.streamLink().linkedStreams()) {
            if (!stream->scriptBound())
                connection.streams.push_back(nullptr);
            else if (NetStreamObject* object = static_cast<ScriptBoundNetStreamCore*>(stream)->scriptVmObject())
                connection.streams.push_back(object);
        }
        m_out.push_back(std::move(connection));
    }

private:
    PlayerSecurity& m_security;
    std::vector<MonitoredConnection>& m_out;
};

} // namespace

bool monitoredConnections(PlayerOxmCore& core, std::vector<MonitoredConnection>& out)
{
    out.clear();
    CorePlayer* player = core.corePlayer();
    if (!player)
        return false;
    LegacyGlobalObjects& globals = core.legacyGlobals();
    const int32_t row = globals.table().rowOf(legacy::SystemObjects::kNetConnectionClass);
    if (row < 0)
        return false;
    Collect collect(player->security(), out);
    legacy::ScriptAtom result;
    legacy::NativeCall call {globals.heap(), nullptr, int32_t(LegacyNetConnectionClass::kVisitSessions), {}, result};
    call.bridged = static_cast<SessionVisitor*>(&collect);
    globals.table().handlerOfRow(row).call(call);
    return result.isBoolean();
}

} // namespace coreplayer
