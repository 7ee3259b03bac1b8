// SharedObject's class natives: finding or making the live shared object of
// a name for the calling content, the per-domain deletion and usage, and
// the class's two settings (the default object encoding and the backup
// wish).

#include "storage/shared/script/SharedObjectNatives.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GC.h"
#include "platform/files/BackupExclusion.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/movie/RootMovie.h"
#include "player/core/security/PlayerSecurity.h"
#include "storage/shared/script/SharedObjectVersionRules.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/vm/caller/CallerContext.h"
#include "storage/shared/script/LocalSharedObjects.h"
#include "storage/shared/SharedObjectList.h"
#include "storage/shared/SharedObjectMessage.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"

#include <memory>

namespace qorex {

using coreplayer::CorePlayer;
using coreplayer::PlayerToplevel;
using coreplayer::SecurityContext;

namespace {

constexpr int32_t kCannotCreateSharedObject = 2134;
std::string utf8(String* s)
{
    if (!s)
        return {};
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

struct Caller {
    PlayerToplevel* top;
    CorePlayer* player;          // null on a core without a player
    SecurityContext* context;    // null when no movie code runs
};

CorePlayer* playerOf(ClassClosure* cls) { return corePlayerOf(static_cast<PlayerToplevel*>(cls->toplevel())->playerCore()); }

Caller callerOf(ClassClosure* cls)
{
    auto* top = static_cast<PlayerToplevel*>(cls->toplevel());
    return { top, corePlayerOf(top->playerCore()), coreplayer::callerSecurityContext(top) };
}

// SecurityError 2146 while the player's allowNetworking is "none".
void refuseWithoutNetworking(const Caller& caller, const char* operation)
{
    if (!caller.player || securityOf(*caller.player).allowNetworkingMode() != coreplayer::NetworkingMode::None)
        return;
    CoreStrings& strings = CoreStrings::of(caller.top->core());
    caller.top->throwErrorOfClass(BuiltinClassId::SecurityError, coreplayer::kNetworkingRefused,
                                  strings.newStringUTF8(coreplayer::securityContextURL(caller.context).c_str()),
                                  strings.newStringUTF8(operation),
                                  strings.newStringUTF8(securityOf(*caller.player).allowNetworkingName()));
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The domain a deleteAll or getDiskUsage URL names ("http://a." stands for "http://").
storage::SharedObjectOrigin domainOrigin(std::string url)
{
    if (startsWith(url, "http://a."))
        url = "http://" + url.substr(9);
    return storage::SharedObjectOrigin::fromUrl(std::move(url));
}

} // namespace

SharedObjectClass::SharedObjectClass(DispatchTable* cvtable) : ClassClosure(cvtable) { initialise(); }

SharedObjectClass::SharedObjectClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
    : ClassClosure(cvtable, createInstance)
{
    initialise();
}

// A folder that does not exist yet counts as the stored wish, false here.
void SharedObjectClass::initialise()
{
    m_defaultObjectEncoding = 3;
    m_preventBackup = false;
    m_preventBackup = get_preventBackupImpl();
}

SharedObjectObject* SharedObjectClass::getLocal(String* name, String* localPath, bool secure)
{
    const Caller caller = callerOf(this);
    if (!name)
        caller.top->throwNullArgumentError("name");
    refuseWithoutNetworking(caller, "SharedObject.getLocal");
    if (!caller.player || !caller.context)
        caller.top->throwError(kCannotCreateSharedObject);
    const std::string text = utf8(name);
    storage::SharedObjectPaths paths;
    if (!coreplayer::localSharedObjectPaths(*caller.player, *caller.context, text, utf8(localPath), secure, paths))
        caller.top->throwError(kCannotCreateSharedObject);

    // A live object is handed out again while its script object lives; one
    // whose script object was released is written out and made afresh.
    storage::SharedObjectList& list = sharedObjectsOf(*caller.player);
    if (storage::SharedObjectImpl* live = list.find(paths.identity, secure)) {
        // Through the collector's weak reference: an object it found dead is
        // not handed out, even before its finalizer ran.
        auto* owner = static_cast<SharedObjectObject*>(live->owner());
        if (owner && core()->gc()->getWeakRef(owner)->get())
            return owner;
        list.remove(live);
    }
    Atom argv[1] = { atom() };
    auto* object = static_cast<SharedObjectObject*>(atomPointer<OxmObject>(construct(0, argv)));
    auto shared = std::make_unique<storage::SharedObjectImpl>(caller.top, text, std::move(paths), secure);
    shared->setObjectEncoding(m_defaultObjectEncoding);
    object->attach(shared.get());
    // A file that cannot be read leaves nothing behind on the list.
    shared->readFile();
    list.add(std::move(shared));
    return object;
}

// Finds the live remote object of the name, server URI, persistence and
// secure flag, or makes it. Persistence given as a path string keeps a
// local copy under that path; true only asks the server to keep the data.
SharedObjectObject* SharedObjectClass::getRemote(String* name, String* remotePath, Atom persistence, bool secure)
{
    const Caller caller = callerOf(this);
    if (!name)
        caller.top->throwNullArgumentError("name");
    const bool persistenceAccepted = isBooleanAtom(persistence) || (isStringAtom(persistence) && !isNullOrUndefinedAtom(persistence));
    if (!persistenceAccepted) {
        CoreStrings& strings = CoreStrings::of(core());
        caller.top->throwArgumentError(coreplayer::kIncorrectType, strings.newStringUTF8("2"), strings.newStringUTF8("String or Boolean"));
    }
    refuseWithoutNetworking(caller, "SharedObject.getRemote");
    if (!caller.player || !caller.context)
        caller.top->throwError(kCannotCreateSharedObject);
    const bool pathGiven = isStringAtom(persistence);
    const bool onServer = pathGiven || persistence == kTrueAtom;
    const std::string localPath = pathGiven ? utf8(caller.top->core()->atomToString(persistence)) : std::string();
    // The secure request counts only with a local copy.
    secure = secure && pathGiven;

    const std::string text = utf8(name);
    const std::string uri = storage::normalizeRemoteUri(utf8(remotePath));
    storage::SharedObjectPaths paths;
    if (!coreplayer::remoteSharedObjectPaths(*caller.player, *caller.context, text, uri, localPath, pathGiven, secure, paths))
        caller.top->throwError(kCannotCreateSharedObject);

    storage::SharedObjectList& list = sharedObjectsOf(*caller.player);
    if (storage::SharedObjectImpl* live = list.findRemote(paths.identity, uri, onServer, secure)) {
        auto* owner = static_cast<SharedObjectObject*>(live->owner());
        if (owner && core()->gc()->getWeakRef(owner)->get()) {
            if (pathGiven != live->isPersistent())
                owner->reportStatus("SharedObject.BadPersistence", "error");
            return owner;
        }
        list.remove(live);
    }
    Atom argv[1] = { atom() };
    auto* object = static_cast<SharedObjectObject*>(atomPointer<OxmObject>(construct(0, argv)));
    const uint16_t flags = uint16_t((secure ? storage::kSecureObject : 0)
                                    | (pathGiven ? storage::kPersistentOnDisk | storage::kPersistentOnServer
                                                 : onServer ? storage::kPersistentOnServer : 0));
    auto shared = std::make_unique<storage::SharedObjectImpl>(caller.top, text, std::move(paths), flags, uri);
    shared->setObjectEncoding(m_defaultObjectEncoding);
    shared->setSyncInterval(rootMovieRecordOf(*caller.player).frameInterval());
    shared->setLastSyncTime(double(playerNowMs(*caller.player)));
    object->attach(shared.get());
    if (shared->isPersistent())
        shared->readFile();
    list.add(std::move(shared));
    return object;
}

int32_t SharedObjectClass::deleteAll(String* url)
{
    const Caller caller = callerOf(this);
    if (!url)
        caller.top->throwNullArgumentError("url");
    if (!caller.player || !coreplayer::inTrustedRealm(caller.context))
        caller.top->throwIllegalOperationError(coreplayer::kFeatureNotAvailable);
    return int32_t(sharedObjectsOf(*caller.player).deleteAllSharedObjects(domainOrigin(utf8(url))));
}

int32_t SharedObjectClass::getDiskUsage(String* url)
{
    const Caller caller = callerOf(this);
    if (!url)
        caller.top->throwNullArgumentError("url");
    if (!caller.player || !coreplayer::inTrustedRealm(caller.context))
        caller.top->throwIllegalOperationError(coreplayer::kFeatureNotAvailable);
    return int32_t(sharedObjectsOf(*caller.player).sharedObjectDiskUsage(domainOrigin(utf8(url))));
}

bool SharedObjectClass::get_preventBackupImpl()
{
    CorePlayer* player = playerOf(this);
    if (!player || !coreplayer::versions::sharedObjectsHonourPreventBackup(contentVersionOf(*player)))
        return false;
    bool prevented = true;
    for (const std::string& folder : coreplayer::sharedObjectBackupFolders(*player))
        prevented = prevented && platform::isExcludedFromBackup(folder).value_or(m_preventBackup);
    return prevented;
}

void SharedObjectClass::set_preventBackupImpl(bool value)
{
    m_preventBackup = value;
    CorePlayer* player = playerOf(this);
    if (!player || !coreplayer::versions::sharedObjectsHonourPreventBackup(contentVersionOf(*player)))
        return;
    for (const std::string& folder : coreplayer::sharedObjectBackupFolders(*player))
        platform::setExcludedFromBackup(folder, value);
}

} // namespace qorex
