#pragma once
// The compatibility flags a movie's code runs with: those every code
// context made for the movie carries, for readers that ask outside the
// movie's running code (the application's lifecycle, for its root movie).

#include "player/vm/realm/PlayerCompatibility.h"

namespace coreplayer {

class ScriptMovie;

// The flags of the movie's version; code of no movie (null) has the
// builtin level's.
PlayerCompatibilityFlags codeCompatibility(const ScriptMovie* movie);

} // namespace coreplayer
