#pragma once
// The sandbox of a movie's code: its player's security context for the
// movie's URL, or, on a core without a player, the sandbox its URL gives.

namespace coreplayer {

class PlayerOxmCore;
class ScriptMovie;

struct MovieSandbox {
    const char* name;      // "remote", "localWithFile", ..., "application"
    bool application;      // the application sandbox, or a domain with the application flag
    bool privileged;       // application content, or fully trusted by the player
};

MovieSandbox movieSandbox(PlayerOxmCore& core, const ScriptMovie& movie);

} // namespace coreplayer
