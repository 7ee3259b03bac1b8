#pragma once
// The 20-byte identifier of a generated block: the SHA-1 of its TVX bytes.

#include <cstdint>
#include <span>

#include "tools/tvx/TvxWriter.h"

namespace qorex::declgen {

tvx::CompiledBlockId blockDigest(std::span<const uint8_t> bytes);

} // namespace qorex::declgen
