#pragma once
// The sandbox of a movie's code: its player's security context for the
// movie's URL, or, on a core without a player, the sandbox its URL gives;
// and the check of the permissions that follow from it.

namespace coreplayer {

class PlayerOxmCore;
class PlayerToplevel;
class ScriptMovie;

struct MovieSandbox {
    const char* name;      // "remote", "localWithFile", ..., "application"
    bool application;      // the application sandbox, or a domain with the application flag
    bool privileged;       // application content, or fully trusted by the player
};

MovieSandbox movieSandbox(PlayerOxmCore& core, const ScriptMovie& movie);

// A facility only the runtime's own code and application content may use
// ("html", "screen"): the running movie's code of any other sandbox gets a
// SecurityError whose message is 'permission'. The core's application
// services decide when installed (and the movie has a context). With no
// movie's code running, nothing is checked.
void checkApplicationPermission(PlayerToplevel& top, const char* permission);

} // namespace coreplayer
