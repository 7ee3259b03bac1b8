#pragma once
// One draw-state check run from fuzz input bytes: the context, resources,
// program summary and state record the bytes describe (bytes past the end
// read as 0), checked once silently and once raising, as a draw checks
// twice. Shared by the fuzz target and its seed writer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render::fuzz {

struct DrawStateOutcome {
    bool silentPasses = false;
    int32_t raisedId = 0;            // 0: the raising run passed
    std::vector<std::string> args;   // the raised message's arguments
    // The two runs agree: the silent one passes exactly when nothing is raised.
    bool agrees() const { return silentPasses == (raisedId == 0); }
};

DrawStateOutcome runDrawStateInput(const uint8_t* data, size_t size);

} // namespace render::fuzz
