#pragma once
// One pass of the TSHL optimiser: the program's header, a start value for
// each conditionally written varying, then each token through the first
// rewrite rule that applies to it. TshlOptimizer runs the passes.

#include <cstdint>
#include <span>
#include <vector>

namespace render {

struct TshlProgramInfo;

// Writes pass 'pass' of 'program' into 'out' (cleared first) and clears
// the summary's conditional varying masks. Answers false when a token
// cannot be rewritten as its rule asks (an indirect offset past 255).
bool rewriteTshlPass(std::span<const uint8_t> program, uint32_t options, uint32_t options2, uint32_t pass,
                     TshlProgramInfo& summary, std::vector<uint8_t>& out);

} // namespace render
