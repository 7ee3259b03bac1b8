#include "services/host/HostCommandNatives.h"
#include "services/host/HostText.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/security/SecurityContext.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/vm/caller/CallerContext.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <memory>
#include <string>
#include <string_view>

namespace qorex {

namespace {

using coreplayer::CorePlayer;
using coreplayer::PlayerToplevel;
using coreplayer::SecurityContext;

constexpr int32_t kDIDareruvRefused = 2149;

// Sent by content of any origin; compared exactly.
constexpr std::string_view kAlwaysAllowed[] = {"allowscale", "exec", "quit", "fullscreen", "trapAllKeys"};

} // namespace

void DIDareruvClass::_didareruv(String* command, String* args)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    if (!command)
        top->throwNullArgumentError("command");
    const coreplayer::Caller caller = coreplayer::callerOf(top);
    const std::string name = qorex::utf8Text(command);
    bool allowed = false;
    for (std::string_view always : kAlwaysAllowed)
        allowed = allowed || name == always;
    // The container is the root player's.
    CorePlayer* root = rootPlayerOf(*caller.player);
    if (!allowed && !coreplayer::securityOf(*root).canScriptAccess(caller.context, false)) {
        top->throwErrorOfClass(BuiltinClassId::SecurityError, kDIDareruvRefused, coreplayer::stringOf(core(), caller.url),
                               coreplayer::stringOf(core(), coreplayer::containerPageURL(*root)),
                               coreplayer::stringOf(core(), coreplayer::securityOf(*root).allowScriptAccessName()));
    }
    auto request = std::make_unique<coreplayer::URLRequest>(coreplayer::securityOf(*root));
    request->url = "DIDareruv:" + name;
    if (args)
        request->setTarget(qorex::utf8Text(args));
    request->securityContext = caller.context;
    request->privileged = coreplayer::securityOf(*root).isPrivilegedContext(caller.context);
    coreplayer::requestsOf(*root).queueURLRequest(request.release());
}

String* XMLUIClass::getProperty(String*) { toplevel()->throwIllegalOperationError(coreplayer::kAuthoringOnly); }

void XMLUIClass::setProperty(String*, String*) { toplevel()->throwIllegalOperationError(coreplayer::kAuthoringOnly); }

void XMLUIClass::accept() { toplevel()->throwIllegalOperationError(coreplayer::kAuthoringOnly); }

void XMLUIClass::cancel() { toplevel()->throwIllegalOperationError(coreplayer::kAuthoringOnly); }

void CustomActionsClass::installActions(String* name, String* data)
{
    if (!name)
        toplevel()->throwNullArgumentError("name");
    if (!data)
        toplevel()->throwNullArgumentError("data");
    toplevel()->throwIllegalOperationError(coreplayer::kAuthoringOnly);
}

void CustomActionsClass::uninstallActions(String* name)
{
    if (!name)
        toplevel()->throwNullArgumentError("name");
    toplevel()->throwIllegalOperationError(coreplayer::kAuthoringOnly);
}

OxmObject* CustomActionsClass::get_actionsList() { toplevel()->throwIllegalOperationError(coreplayer::kAuthoringOnly); }

String* CustomActionsClass::getActions(String* name)
{
    if (!name)
        toplevel()->throwNullArgumentError("name");
    toplevel()->throwIllegalOperationError(coreplayer::kAuthoringOnly);
}

void ApplicationInstallerObject::install(String*) { }

bool ApplicationInstallerObject::get_isInstalled() { return false; }

OxmObject* ApplicationInstallerClass::stringsDigest(OxmObject*) { return nullptr; }

OxmObject* ApplicationInstallerClass::iconDigest(coreplayer::BitmapDataObject*) { return nullptr; }

} // namespace qorex
