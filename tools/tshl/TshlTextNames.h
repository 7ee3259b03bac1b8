#pragma once
// The names of the TSHL text form that the assembler reads and the
// disassembler writes: register prefixes and sampler options.

#include <array>
#include <cstdint>
#include <string_view>

namespace tshltool {

struct RegisterPrefix {
    std::string_view name;
    uint8_t type;
};

// Every prefix the assembler reads, longest first where one begins another
// (so "vc" is not read as the varying "v"). The disassembler writes the
// first prefix of a type that suits the program's shader type.
inline constexpr std::array<RegisterPrefix, 17> kRegisterPrefixes = { {
    {"va", 0}, {"vc", 1}, {"fc", 1}, {"vt", 2}, {"ft", 2}, {"vo", 3}, {"oc", 3}, {"op", 3}, {"fo", 3},
    {"fs", 5}, {"fd", 6}, {"vi", 7}, {"lit", 17}, {"intt", 18}, {"inl", 19}, {"addr", 22}, {"v", 4},
} };

inline constexpr std::array<std::string_view, 6> kSamplerFilters = {"nearest", "linear", "anisotropic2x",
                                                                    "anisotropic4x", "anisotropic8x", "anisotropic16x"};
inline constexpr std::array<std::string_view, 3> kSamplerMipmaps = {"mipnone", "mipnearest", "miplinear"};
inline constexpr std::array<std::string_view, 4> kSamplerWraps = {"clamp", "repeat", "clamp_u_repeat_v",
                                                                  "repeat_u_clamp_v"};
inline constexpr std::array<std::string_view, 2> kSamplerDimensions = {"2d", "cube"};
// The special flag the "ignoresampler" option sets.
inline constexpr uint32_t kIgnoreSamplerFlag = 4;

} // namespace tshltool
