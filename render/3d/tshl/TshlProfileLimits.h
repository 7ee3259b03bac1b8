#pragma once
// The register and token limits of each TSHL limits record (0 to 4), and
// the record a context's profile code uses.

#include <array>
#include <cstdint>

namespace render {

struct TshlLimits {
    uint16_t attributes;
    uint16_t vertexConstants;
    uint16_t fragmentConstants;
    uint16_t temporaries;
    uint16_t varyings;
    uint16_t samplers;
    uint16_t colourOutputs;
    uint16_t depthOutputs;
    uint32_t maxTokens;
    uint32_t maxNesting;
};

using TshlProfileLimits = std::array<TshlLimits, 5>;

const TshlProfileLimits& tshlProfileLimits();

// The limits of 'record'; records outside 0 to 4 read as record 1.
const TshlLimits& tshlLimits(int32_t record);

// The most registers of each kind any record allows, the sizes of the
// validator's and summary's per-register tables.
namespace TshlRegisterBounds {
constexpr int kAttributes = 16;
constexpr int kConstants = 250;
constexpr int kTemporaries = 26;
constexpr int kVaryings = 10;
constexpr int kSamplers = 16;
constexpr int kColourOutputs = 4;
constexpr int kNesting = 4;
} // namespace TshlRegisterBounds

} // namespace render
