#pragma once
// The TSHL optimiser: rewrites a validated program token by token into an
// equivalent program in the internal form, in passes, until a pass changes
// nothing. Each bit of the two option words switches one rewrite (the bits
// are named in TshlOptimizerOptions). Every pass's output is validated in
// the internal form; a pass that fails it fails the whole call.
//
// Pass n writes its replacement sequences through internal temporary n
// (and n + 1 for the comparison split); passes run from the given number
// up to 25, and a pass above 25 fails.

#include <cstdint>
#include <span>
#include <vector>

namespace render {

struct TshlProgramInfo;

// The option words of the optimiser's two users.
namespace TshlOptimizerOptions {
// The GLSL translation: matrices expanded; the fragment stage's split
// alpha reads with the separate-alpha flag.
constexpr uint32_t kGlslVertex = 0x00020001;
constexpr uint32_t kGlslFragment = 0x00000009;
constexpr uint32_t kGlslSeparateAlpha = 0x40000000;
// The native-limit rewriter: the expansion the constrained hardware's
// compiler makes, plus one bit for the most constrained profile.
constexpr uint32_t kNativeVertex = 0x07B34370;
constexpr uint32_t kNativeVertexConstrained = 0x80000000;
constexpr uint32_t kNativeFragment = 0x31DD321B;
constexpr uint32_t kNativeFragmentConstrained = 0x08000000;
constexpr uint32_t kNativeFragmentSecond = 0x1B;
} // namespace TshlOptimizerOptions

// The four literal vectors the internal form's literal registers hold:
// the comparisons' 0 and 1, the sine series and the range reduction.
inline constexpr float kTshlLiterals[4][4] = {
    {0.0f, 1.0f, 0.0f, 0.0f},
    {-1.5500992e-06f, -2.1701389e-05f, 0.0026041667f, 0.00026041668f},
    {-0.020833334f, -0.125f, 1.0f, 0.5f},
    {0.15915494f, 0.5f, 6.2831855f, -3.1415927f},
};

class TshlOptimizer {
public:
    static constexpr uint32_t kLastPass = 25;

    // Optimises 'program' (one that passed validation) from pass 'pass'.
    // Answers 1 with either the rewritten program in 'out' and 'summary'
    // rebuilt from it, or an empty 'out' when the first pass changed
    // nothing (the caller keeps its program and summary); answers 0 with
    // an empty 'out' on failure. 'summary' describes the input: its
    // conditional varying masks are read by the first pass, which gives
    // those varyings a start value of 0, and cleared. 'out' must not be
    // the storage 'program' lies in.
    static int optimise(std::span<const uint8_t> program, uint32_t options, uint32_t options2,
                        TshlProgramInfo& summary, std::vector<uint8_t>& out, uint32_t pass = 0);

    // 'swizzle' with the components outside 'mask' taken from the first of
    // the supported swizzles that makes the whole a supported swizzle, or
    // 'swizzle' unchanged when none does.
    static uint8_t normaliseSwizzle(uint8_t mask, uint8_t swizzle);
    static bool supportedSwizzle(uint8_t swizzle);
    // The swizzle that reads 'selector' (0 to 3) in all four components.
    static uint8_t replicateSelector(uint8_t selector) { return uint8_t((selector & 3) * 0x55); }
};

} // namespace render
