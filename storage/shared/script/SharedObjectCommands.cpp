// The numbered commands of a shared object: what the compiled methods of
// SharedObject send through invoke. Local objects flush, measure and clear
// their data; a local object never connects, has nothing to send and keeps
// no send interval. Remote objects connect to a NetConnection's server,
// send their changes at the rate of their fps, send messages and close.

#include "storage/shared/script/SharedObjectNatives.h"

#include "base/text/strings/CStringUtils.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/movie/RootMovie.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "player/vm/caller/CallerContext.h"
#include "storage/shared/script/LocalSharedObjects.h"
#include "storage/shared/SharedObjectMessage.h"
#include "storage/shared/SharedObjectNames.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <algorithm>
#include <limits>

namespace coreplayer {

using namespace qorex;

namespace {

enum Command : uint32_t { kConnect = 0, kSend = 1, kFlush = 2, kClose = 3, kGetSize = 4, kSetFps = 5, kClear = 6 };

// The minimum disk space a flush asks for: its first argument when that is
// a number, negative counting as 0.
double minimumDiskSpace(const Atom* args, uint32_t count)
{
    if (count == 0 || !isNumberAtom(args[0]))
        return 0;
    return std::max(0.0, numberAtomValue(args[0]));
}

CorePlayer* playerOf(Toplevel* top) { return corePlayerOf(static_cast<PlayerToplevel*>(top)->playerCore()); }

double clockOf(Toplevel* top)
{
    CorePlayer* player = playerOf(top);
    return player ? double(playerNowMs(*player)) : 0;
}

std::string utf8(Toplevel* top, Atom value)
{
    StringUtf8Copy copy(top->core()->atomToString(value));
    return std::string(copy.data(), size_t(copy.length()));
}

// The connection core of a NetConnection connected to a server, else null.
NetConnectionCore* serverConnection(Atom value)
{
    if (!isObjectAtom(value) || isNullOrUndefinedAtom(value))
        return nullptr;
    auto* connection = dynamic_cast<NetConnectionObject*>(atomPointer<OxmObject>(value));
    return connection && connection->core().carriesSharedObjects() ? &connection->core() : nullptr;
}

} // namespace

// connect(connection, parameter): the object is closed first; a remote
// object then takes a NetConnection connected to a server whose URI path
// is its own (ASCII case ignored) and sends its use message, the name carrying
// "?" and the parameter when one is given. Another path reports
// "SharedObject.UriMismatch".
Atom SharedObjectObject::connectRemote(Toplevel* top, const Atom* args, uint32_t count)
{
    storage::SharedObjectImpl& shared = *m_shared;
    shared.close(clockOf(top));
    if (shared.isLocal())
        return kFalseAtom;
    NetConnectionCore* connection = serverConnection(args[0]);
    if (!connection)
        return kFalseAtom;
    const std::string own = shared.remoteUri();
    if (!own.empty() && !::base::equalsNoCaseASCII(storage::uriPath(own), storage::uriPath(connection->remoteUri()))) {
        reportStatus("SharedObject.UriMismatch", "error");
        return kFalseAtom;
    }
    if (CorePlayer* player = playerOf(top))
        if (SecurityContext* context = callerSecurityContext(static_cast<PlayerToplevel*>(top)))
            connection->setContentOrigin(sharedObjectOrigin(*player, *context));
    std::string parameter;
    const bool withParameter = count > 1 && !isNullOrUndefinedAtom(args[1]);
    if (withParameter)
        parameter = utf8(top, args[1]);
    shared.connect(*connection, withParameter ? &parameter : nullptr);
    return kTrueAtom;
}

Atom SharedObjectObject::runCommand(Toplevel* top, uint32_t command, const Atom* args, uint32_t count)
{
    storage::SharedObjectImpl* shared = m_shared;
    if (!shared)
        return kUndefinedAtom;
    switch (command) {
    case kConnect:
        return count > 0 ? connectRemote(top, args, count) : kFalseAtom;
    case kSend:
        shared->send(args, count);
        return kUndefinedAtom;
    case kFlush:
        // Only an object with a file flushes (others: Error 2130 in the method).
        if (!shared->isPersistent())
            return kUndefinedAtom;
        return booleanAtom(shared->flush(minimumDiskSpace(args, count)));
    case kClose:
        shared->close(clockOf(top));
        return kUndefinedAtom;
    case kGetSize:
        return top->core()->uintToAtom(shared->size());
    case kSetFps: {
        if (count == 0 || !isNumberAtom(args[0]) || shared->isLocal())
            return kUndefinedAtom;
        const double fps = numberAtomValue(args[0]);
        CorePlayer* player = playerOf(top);
        if (fps < 0)
            shared->setSyncInterval(player ? rootMovieRecordOf(*player).frameInterval() : 1.0);
        else if (fps == 0)
            shared->setSyncInterval(std::numeric_limits<double>::infinity());
        else if (fps > 0)
            shared->setSyncInterval(1000 / fps);
        shared->sendPendingChanges(true, clockOf(top));
        return kUndefinedAtom;
    }
    case kClear:
        // A remote object is closed (its last changes sent) before it is emptied.
        if (!shared->isLocal())
            shared->close(clockOf(top));
        resetData();
        shared->resetVersion();
        shared->setDirty();
        shared->flush(0, true);
        return kUndefinedAtom;
    default:
        return kUndefinedAtom;
    }
}

} // namespace coreplayer
