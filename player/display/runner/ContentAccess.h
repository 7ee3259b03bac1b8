#pragma once
// Who may read what a content player loaded. Content that is not a movie
// (an image) stands for its URL alone: code of another origin may read its
// bytes, its display object or its pixels only as far as the policy files
// of that origin grant the code's domain, and only those already loaded
// count (a Loader's load with checkPolicyFile asks for them first).

#include <cstdint>
#include <string>

namespace coreplayer {

class CorePlayer;
class ScriptPlayer;
class SecurityContext;

// Whether the caller may read a Loader's content: not decided yet (its
// policy file is being asked), granted, no policy file of the content's
// origin loaded when decided, refused.
enum class PolicyState : int32_t { Undecided = 0, Granted = 1, NoPolicyLoaded = 3, Refused = 4 };

// The state of a load of 'url' that asked for no policy file: what the
// policy files loaded so far say (same-origin and privileged code: granted).
PolicyState policyStateWithoutRequest(CorePlayer& player, SecurityContext* caller, const std::string& url);

// 1 when code of 'caller' may read 'content'; otherwise the kind of the
// refusal, as the access rules answer it: 3 no policy file of the
// content's origin loaded, 4 none grants it, 5 local-with-network code
// and local content, 2 no context. Movies answer 1: their code shares the
// caller's realm.
int32_t contentAccess(CorePlayer& player, SecurityContext* caller, const ScriptPlayer& content);

} // namespace coreplayer
