#pragma once
// The movie of a level that a load of variables makes: one empty frame.

#include <cstdint>
#include <vector>

namespace coreplayer {

std::vector<uint8_t> writeEmptyMovie(int32_t version);

} // namespace coreplayer
