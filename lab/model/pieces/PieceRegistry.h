#pragma once
// The registry of the vessel's solid pieces, main.MassLib: each piece is
// kept under "M" followed by its number, and a removed piece leaves its key
// with a null value. Walks go in number order ("M2", "M3", …), never in the
// dictionary's own order, which follows addresses: the piece found first,
// the pieces heated and the records saved are then the same in every run.

#include "vm/exec/script/Script.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qorex {
class ClassClosure;
}

namespace lab::pieces {

// "M" + the number.
std::string pieceKey(uint32_t number);

// 'visit' for each registered piece that is not null, in number order,
// until it answers false. The registry may grow or lose pieces during the
// walk; pieces registered during it are visited as well.
void forEachPiece(qorex::script::Env env, qorex::ClassClosure* main, const std::function<bool(qorex::Atom piece)>& visit);

} // namespace lab::pieces
