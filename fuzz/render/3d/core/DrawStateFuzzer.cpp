// The draw-state checks on state records made from the input. They must
// never crash, and the silent run and the raising run must agree (a draw
// checks twice, and the second run names the first's error).

#include "fuzz/render/3d/core/DrawStateInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!render::fuzz::runDrawStateInput(data, size).agrees())
        std::abort();
    return 0;
}
