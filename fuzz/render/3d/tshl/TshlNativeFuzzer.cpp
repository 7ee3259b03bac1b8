// Programs that validate under the baseline limits record through the
// native-limit rewriter of both baseline profiles, and the input's own
// bytes read as a token list by the counting. A translated stage's tokens
// start with that stage's version token and walk exactly to their end;
// the counts are never negative and the slots are the two kinds' sum.

#include "render/3d/tshl/NativeShaderStats.h"
#include "render/3d/tshl/NativeTokenList.h"
#include "render/3d/tshl/TshlErrorRecord.h"
#include "render/3d/tshl/TshlProgramInfo.h"
#include "render/3d/tshl/TshlProgramRewriter.h"
#include "render/3d/tshl/TshlValidator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

namespace N = render::NativeTokens;

void checkCounts(const render::NativeShaderStats& s)
{
    if (s.slots != s.arithmeticSlots + s.textureSlots || s.arithmeticSlots < 0 || s.textureSlots < 0
        || s.constants < 0 || s.temporaries < 0 || s.inputs < 0 || s.dependentReads < 0)
        std::abort();
}

void rewrite(std::span<const uint8_t> program, bool constrained, int stage)
{
    render::TshlProgramInfo summary;
    render::TshlProgramInfo::build(program, summary);
    render::TshlProgramRewriter rewriter(constrained);
    render::NativeTokenList tokens;
    if (!rewriter.translate(stage, program, summary, tokens)) {
        if (tokens.count() != 0)
            std::abort();
        return;
    }
    if (tokens.count() == 0 || (tokens[0] & 0xFFFF0000u) != (stage == 0 ? 0xFFFE0000u : 0xFFFF0000u))
        std::abort();
    size_t at = 1;
    while (at < tokens.count())
        at += 1 + N::parameterCount(tokens[at]);
    if (at != tokens.count())
        std::abort();
    checkCounts(rewriter.stats());
    render::TshlErrorRecord record;
    record.init(nullptr, false);
    const int checked = render::NativeShaderStats::check(rewriter.stats(), record, stage == 0);
    if (checked != (record.failed() ? 0 : 1))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Any words as a token list: the parameter counts may point past its end.
    render::NativeTokenList words;
    for (size_t i = 0; i + 4 <= size; i += 4)
        words.append(uint32_t(data[i]) | (uint32_t(data[i + 1]) << 8) | (uint32_t(data[i + 2]) << 16)
                     | (uint32_t(data[i + 3]) << 24));
    render::NativeShaderStats stats;
    render::NativeShaderStats::count(words, stats);
    checkCounts(stats);

    const std::vector<uint8_t> program(data, data + size);
    const bool fragment = size > 6 && program[6] == 1;
    for (const int32_t tier : {0, 1}) {
        render::TshlErrorRecord record;
        record.init(nullptr, false);
        if (render::TshlValidator::validate(program, false, tier, record,
                                            fragment ? render::kTshlFragmentKind : render::kTshlVertexKind) != 1)
            continue;
        rewrite(program, tier == 0, fragment ? 1 : 0);
    }
    return 0;
}
