// The optimiser's passes: each pass's output is validated in the internal
// form and becomes the next pass's input, until a pass changes nothing.

#include "render/3d/tshl/TshlOptimizer.h"

#include "render/3d/tshl/TshlErrorRecord.h"
#include "render/3d/tshl/TshlOptimizerPass.h"
#include "render/3d/tshl/TshlProgramInfo.h"
#include "render/3d/tshl/TshlValidator.h"

#include <algorithm>
#include <array>

namespace render {

namespace {

// The swizzles the constrained fragment hardware reads, in the order
// normalisation tries them: xxxx, yyyy, zzzz, wwww, xyzw, yzxw, zxyw, wzyx.
constexpr std::array<uint8_t, 8> kSupportedSwizzles = {0x00, 0x55, 0xAA, 0xFF, 0xE4, 0xC9, 0xD2, 0x1B};

// The limits record the optimiser's output is checked under.
constexpr int32_t kInternalRecord = 4;

bool validInternally(std::span<const uint8_t> program)
{
    TshlErrorRecord record;
    record.init(nullptr, false);
    const bool fragment = program.size() >= TshlLayout::kHeaderBytes
        && TshlHeader {program.data()}.shaderType() == uint8_t(TshlShaderType::Fragment);
    return TshlValidator::validate(program, true, kInternalRecord, record,
                                   fragment ? kTshlFragmentKind : kTshlVertexKind) == 1;
}

} // namespace

bool TshlOptimizer::supportedSwizzle(uint8_t swizzle)
{
    return std::find(kSupportedSwizzles.begin(), kSupportedSwizzles.end(), swizzle) != kSupportedSwizzles.end();
}

uint8_t TshlOptimizer::normaliseSwizzle(uint8_t mask, uint8_t swizzle)
{
    uint8_t kept = 0;
    for (int k = 0; k < 4; ++k)
        if ((mask >> k) & 1)
            kept |= uint8_t(3u << (2 * k));
    for (uint8_t candidate : kSupportedSwizzles) {
        const uint8_t result = uint8_t((swizzle & kept) | (candidate & ~kept));
        if (supportedSwizzle(result))
            return result;
    }
    return swizzle;
}

int TshlOptimizer::optimise(std::span<const uint8_t> program, uint32_t options, uint32_t options2,
                            TshlProgramInfo& summary, std::vector<uint8_t>& out, uint32_t pass)
{
    out.clear();
    std::vector<uint8_t> current;
    std::vector<uint8_t> next;
    std::span<const uint8_t> input = program;
    for (;; ++pass) {
        // 1. The pass bound; 2-4. the rewrite.
        if (pass > kLastPass || !rewriteTshlPass(input, options, options2, pass, summary, next))
            return 0;
        // 5. No change ends the passes; a change must validate.
        if (std::equal(next.begin(), next.end(), input.begin(), input.end()))
            break;
        if (!validInternally(next))
            return 0;
        current.swap(next);
        input = current;
    }
    if (!current.empty()) {
        out = std::move(current);
        TshlProgramInfo::build(out, summary);
    }
    return 1;
}

} // namespace render
