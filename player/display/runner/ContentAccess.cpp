/*
 * Resolves movies and loaded content to the player's security contexts and asks one context
 * whether it may reach the other. Contexts are compared by pointer first, so checkAccess runs only
 * between two different ones. contentAccess judges a caller's context against content, while
 * codeAccess reduces two code contexts to their movies and leaves the answer to movieAccess.
 */
#include "player/display/runner/ContentAccess.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/url/UrlResolution.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"

namespace coreplayer {

SecurityContext* movieSecurityContext(PlayerOxmCore& core, const ScriptMovie& movie)
{
    CorePlayer* player = core.corePlayer();
    return player ? securityOf(*player).securityContexts().contextForMovieURL(movie.url(), movie.version()) : nullptr;
}

SecurityContext* contentSecurityContext(CorePlayer& player, const ScriptPlayer& content, int32_t callerVersion)
{
    SecurityContextTable& contexts = securityOf(player).securityContexts();
    // An image: the context its URL stands for (made on first use, URL only).
    if (content.isImageMovie())
        return contexts.getContextForURL(UrlResolution(content.url()), callerVersion);
    // A movie: the context its code runs in.
    return contexts.contextForMovieURL(content.url(), content.version());
}

int32_t contentAccess(CorePlayer& player, SecurityContext* caller, const ScriptPlayer& content)
{
    if (!caller)
        return content.isImageMovie() ? 2 : 1;
    // The caller's version matters only for an image; a movie's context is looked up with the
    // movie's own version.
    SecurityContext* owner = contentSecurityContext(player, content, caller->contentVersion());
    if (owner == caller)
        return 1;
    return caller->checkAccess(owner);
}

CodeAccess codeAccess(const PlayerCodeContext* from, const PlayerCodeContext* to)
{
    return movieAccess(from ? from->movie() : nullptr, to ? to->movie() : nullptr);
}

CodeAccess movieAccess(const ScriptMovie* a, const ScriptMovie* b)
{
    CodeAccess access;
    // Returning here leaves both context pointers null along with the default answer 1.
    if (!a || !b || a == b)
        return access;
    PlayerToplevel* top = a->toplevel();
    PlayerOxmCore* core = top ? top->playerCore() : nullptr;
    if (!core || !core->corePlayer()) {
        access.answer = a->realm() == b->realm() ? 1 : 2;
        return access;
    }
    access.from = movieSecurityContext(*core, *a);
    access.to = movieSecurityContext(*core, *b);
    // If either lookup gives null, or both give the same context, the answer stays 1; whatever
    // contexts were found are still handed back.
    if (access.from && access.to && access.from != access.to)
        access.answer = access.from->checkAccess(access.to);
    return access;
}

} // namespace coreplayer
