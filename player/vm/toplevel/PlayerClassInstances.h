#pragma once
// New instances of the player's script classes, made as script's "new" makes
// them: the class's constructor runs with the given arguments.

#include "vm/core/atoms/Atom.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace qorex { class OxmObject; }

namespace coreplayer {

class PlayerToplevel;

// The most arguments constructPlayerClass passes.
inline constexpr size_t kMaxPlayerClassArguments = 15;

// A new instance of the player class 'classId' of 'top', its constructor
// run with 'count' atoms of 'args'. The arguments are copied onto this
// call's stack, where the collector finds them while the constructor runs;
// more than kMaxPlayerClassArguments is a fault of the caller (fatal).
qorex::OxmObject* constructPlayerClass(PlayerToplevel& top, uint32_t classId, const qorex::Atom* args, size_t count);
inline qorex::OxmObject* constructPlayerClass(PlayerToplevel& top, uint32_t classId,
    std::initializer_list<qorex::Atom> args = {})
{
    return constructPlayerClass(top, classId, args.begin(), args.size());
}

} // namespace coreplayer
