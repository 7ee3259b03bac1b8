#pragma once
// The compatibility flags a movie's code runs with: those every code
// context made for the movie carries, for readers that ask outside the
// movie's running code (the application's lifecycle, for its root movie).

#include "player/vm/realm/PlayerCompatibility.h"

namespace coreplayer {

class ScriptMovie;

// The compatibility level of a movie's header version: 0 below 10 (and
// while the header is unread, version 0), version - 9 up to 31, and the
// builtin level (23) from 32 on.
int32_t compatibilityLevelOfVersion(int32_t version);

// The flags of the movie's level; code of no movie (null) has the builtin
// level's.
PlayerCompatibilityFlags codeCompatibility(const ScriptMovie* movie);

} // namespace coreplayer
