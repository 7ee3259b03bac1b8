#include "player/display/actions/LegacyServiceNatives.h"

#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/services/CrossDomainCache.h"

namespace coreplayer {

namespace {

constexpr int kPlatformTextRefused = 101;

} // namespace

SecurityContext* LegacyServiceNatives::trustedContext() const
{
    SecurityContext* context = m_player.security().currentSecurityContext();
    return context && context->isVersionIndependentRealm() ? context : nullptr;
}

void LegacyServiceNatives::permissionChecked(CorePlayer& player, legacy::NativeCallPath& path, SecurityContext* context,
                                             legacy::ScriptObjectHandle* handle, const std::string& url, bool allowed)
{
    legacy::ScriptObject* object = handle ? handle->resolve() : nullptr;
    if (!object)
        return;
    SecurityContextScope scope(player.security(), context);
    const legacy::ScriptAtom args[1] = {player.legacyHeap().string(url)};
    legacy::ScriptAtom result;
    path.callMethod(object, allowed ? "onResolveSuccess" : "onResolveFailure", args, result);
}

void LegacyServiceNatives::checkPermission(legacy::NativeCall& call)
{
    // Legacy objects carry no security context of their own: the running
    // one is the object's.
    SecurityContext* context = m_player.security().currentSecurityContext();
    if (call.id != 0 || call.args.empty() || !call.args[0].isString() || !call.thisObject || !context)
        return;
    const std::string url = legacy::atomToCString(call.args[0], call.heap.rules());
    legacy::ScriptObjectHandle* handle = call.thisObject->getHandle();
    CorePlayer& player = m_player;
    legacy::NativeCallPath& path = m_path;
    auto request = CrossDomainRequest::forLoad(player.security().host(), *context, url,
        [&player, &path, context, handle, url](CrossDomainRequest&, bool allowed) {
            permissionChecked(player, path, context, handle, url, allowed);
        });
    player.security().checkURLRequestSecurity(std::move(request));
}

void LegacyServiceNatives::call(legacy::NativeCall& call)
{
    switch (m_classId) {
    case kPermissionClass:
        checkPermission(call);
        return;
    case kPlatformTextClass: {
        if (call.id != 0 || call.args.size() != 1)
            return;
        // The platform's text hook does nothing here: privileged content's
        // text goes nowhere.
        if (!m_player.security().isPrivilegedContext(m_player.security().currentSecurityContext()))
            m_player.reportPlayerMessage(3, kPlatformTextRefused, false);
        return;
    }
    case kURLTestClass: {
        if (call.id != 101 || !call.args.empty() || !trustedContext())
            return;
        int status = 0;
        SecurityContext* resolved = nullptr;
        m_player.security().securityContextForURL(status, resolved, false);
        call.result = legacy::ScriptAtom::boolean(status == 0);
        return;
    }
    case kCacheClass: {
        if ((call.id & ~1) != 206 || !trustedContext())
            return;
        CrossDomainCache& cache = m_player.crossDomainCache();
        if (call.id == 207)
            call.result = call.heap.number(double(cache.diskUsage()));
        else
            cache.trim();
        return;
    }
    default:
        return;
    }
}

} // namespace coreplayer
