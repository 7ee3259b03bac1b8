#pragma once
// Who may read what a content player loaded. A movie's code runs in the
// security context of its URL: code of another origin reaches the movie
// only as far as the access rules let it (the movie's own
// Security.allowDomain among them). Content that is not a movie (an
// image) stands for its URL alone: code of another origin may read its
// bytes, its display object or its pixels only as far as the policy files
// of that origin grant the code's domain, and only those already loaded
// count (a Loader's load with checkPolicyFile asks for them first).

#include <cstdint>
#include <string>

namespace coreplayer {

class CorePlayer;
class PlayerCodeContext;
class PlayerOxmCore;
class ScriptMovie;
class ScriptPlayer;
class SecurityContext;

// Whether the caller may read a Loader's content: not decided yet (its
// policy file is being asked), granted, no policy file of the content's
// origin loaded when decided, refused.
enum class PolicyState : int32_t { Undecided = 0, Granted = 1, NoPolicyLoaded = 3, Refused = 4 };

// The player's security context for the movie's URL, the one its code
// runs in; null on a core without a player.
SecurityContext* movieSecurityContext(PlayerOxmCore& core, const ScriptMovie& movie);

// The security context that stands for 'content': a movie's is the one
// its code runs in (its own permissions, Security.allowDomain's included);
// an image's is the one its URL alone stands for.
SecurityContext* contentSecurityContext(CorePlayer& player, const ScriptPlayer& content, int32_t callerVersion);

// 1 when code of 'caller' may read 'content'; otherwise the kind of the
// refusal, as the access rules answer it: 2 denied (a movie of another
// origin that allowed no domain of the caller's, an image without a
// caller context), 3 no policy file of an image's origin loaded, 4 none
// grants it, 5 local-with-network code and local content. Without a
// caller context a movie answers 1.
int32_t contentAccess(CorePlayer& player, SecurityContext* caller, const ScriptPlayer& content);

// Whether code of 'from' may reach objects made by code of 'to' (a
// display list's children, parent and stage across movies): 'answer' is 1,
// or the refusal kind SecurityContext::checkAccess gives for the security
// contexts the two movies' code runs in (the target's Security.allowDomain
// counts). Code of no movie on either side, one movie, one context, or no
// player: 1 (without a player, movies of two realms answer 2).
struct CodeAccess {
    int32_t answer = 1;
    SecurityContext* from = nullptr;
    SecurityContext* to = nullptr;
};
CodeAccess codeAccess(const PlayerCodeContext* from, const PlayerCodeContext* to);
// The same for code of two movies.
CodeAccess movieAccess(const ScriptMovie* from, const ScriptMovie* to);

} // namespace coreplayer
