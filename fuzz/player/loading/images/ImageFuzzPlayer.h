#pragma once
// One headless player for the image decoders' fuzz targets, made on first
// use and kept for the process. Its content version alternates by input so
// that both sets of version rules are reached; images above a pixel budget
// are read but not decoded, to keep the allocations within the fuzzer's
// memory limit.

#include "tests/player/core/PlayerTestSupport.h"

#include <cstddef>
#include <cstdint>

namespace coreplayer::fuzz {

inline constexpr int64_t kFuzzPixelBudget = int64_t(1) << 22;

inline CorePlayer& imageFuzzPlayer(size_t inputSize)
{
    static auto* fixture = new test::PlayerFixture();
    static CorePlayer* player = fixture->makePlayer();
    player->rootMovie().version = inputSize % 2 ? 12 : 32;
    return *player;
}

} // namespace coreplayer::fuzz
