#pragma once
// Serialises a block description to TVX bytes, field by field in block order.
// The description is written as it stands (see TvxBlock.h); check it first
// with validateBlock when the bytes must be accepted by a reader.

#include <array>
#include <cstdint>
#include <vector>

#include "vm/core/tvx/TvxFormat.h"

namespace qorex::tvx {

struct Block;

using CompiledBlockId = std::array<uint8_t, kCompiledBlockIdLength>;

std::vector<uint8_t> writeBlock(const Block& block);

// The 24-byte reference form naming a compiled block built into the runtime:
// a version word of 0, then the block's identifier.
std::vector<uint8_t> writeReferenceForm(const CompiledBlockId& id);

} // namespace qorex::tvx
