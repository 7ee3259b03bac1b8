#pragma once
// Where the platform player's surfaces find an application URL's file:
// the native path the player's file layer maps it to in its sandbox.

#include <string>

namespace coreplayer {

class CorePlayer;

// Empty without a player, or when the URL maps to no path.
std::string applicationPathOf(CorePlayer* player, const std::string& url);

} // namespace coreplayer
