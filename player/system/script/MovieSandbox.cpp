/*
 * Works out which sandbox the running movie belongs to and refuses restricted facilities to the
 * wrong ones. The permission check asks the application services first and falls back to the
 * sandbox only when they give no answer. A refusal is thrown as a script error; a normal return
 * means permission.
 */
#include "player/system/script/MovieSandbox.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/display/runner/ContentAccess.h"
#include "player/vm/oxmcore/AppServices.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"

#include <cstring>

namespace coreplayer {

MovieSandbox movieSandbox(PlayerOxmCore& core, const ScriptMovie& movie)
{
    CorePlayer* player = core.corePlayer();
    SecurityContext* context = movieSecurityContext(core, movie);
    if (!context) {
        // With no context the URL alone decides, and privileged can then be true only for the
        // application sandbox.
        SandboxType sandbox = sandboxForURL(movie.url());
        bool application = sandbox == SandboxType::Application;
        return {sandboxTypeName(sandbox), application, application};
    }
    SecurityDomain* realm = context->getSecurityDomain(0);
    const char* name = context->getSandboxTypeName();
    // The name is compared with strcmp later, so a null becomes an empty string. The player is
    // dereferenced here, so a context must imply a player.
    return {name ? name : "",
            context->isApplicationSandbox() || (realm && realm->isRuntimeRealm()),
            securityOf(*player).isPrivilegedContext(context)};
}

void checkApplicationPermission(PlayerToplevel& top, const char* permission)
{
    ScriptMovie* movie = top.currentScriptPlayer();
    if (!movie)
        return;
    // Three outcomes: an empty optional means no decision, a null object means allowed, and an
    // object is the error to throw.
    if (const std::optional<qorex::OxmObject*> answer = askAppServices(top, movieSecurityContext(*top.playerCore(), *movie), permission)) {
        if (*answer)
            qorex::CoreErrors::of(top.core()).throwAtom((*answer)->atom());
        return;
    }
    const MovieSandbox sandbox = movieSandbox(*top.playerCore(), *movie);
    // The privileged flag plays no part here: a "remote" movie asking for "html" gets a
    // SecurityError with the message "html".
    if (sandbox.application || std::strcmp(sandbox.name, "runtime") == 0)
        return;
    qorex::ClassClosure* securityError = top.getBuiltinClass(qorex::BuiltinClassId::SecurityError);
    qorex::Atom argv[] = {securityError->atom(), qorex::CoreStrings::of(top.core()).newStringUTF8(permission)->toAtom()};
    qorex::CoreErrors::of(top.core()).throwAtom(securityError->construct(1, argv));
}

} // namespace coreplayer
