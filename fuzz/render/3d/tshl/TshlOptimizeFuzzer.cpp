// Programs that validate (external form, the widest limits record) through
// the optimiser under each of its callers' option words for their stage.
// The answer is 0 or 1; a returned program validates in the internal form,
// the summary handed back is the one rebuilt from it, and optimising it
// again changes nothing. The GLSL translation's words never fail on a valid
// program, except on matrix rows the validator leaves unchecked.

#include "render/3d/tshl/TshlOpcodeTable.h"
#include "render/3d/tshl/TshlOptimizer.h"
#include "render/3d/tshl/TshlProgramInfo.h"
#include "render/3d/tshl/TshlValidator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

namespace Opt = render::TshlOptimizerOptions;

struct OptionWords {
    uint32_t options;
    uint32_t options2;
    bool translation;
};

constexpr OptionWords kVertexWords[] = {
    {Opt::kGlslVertex, 0, true},
    {Opt::kNativeVertex, 0, false},
    {Opt::kNativeVertex | Opt::kNativeVertexConstrained, 0, false},
};

constexpr OptionWords kFragmentWords[] = {
    {Opt::kGlslFragment, 0, true},
    {Opt::kGlslFragment | Opt::kGlslSeparateAlpha, 0, true},
    {Opt::kNativeFragment, Opt::kNativeFragmentSecond, false},
    {Opt::kNativeFragment | Opt::kNativeFragmentConstrained, Opt::kNativeFragmentSecond, false},
};

bool validates(std::span<const uint8_t> program, bool internal)
{
    render::TshlErrorRecord record;
    record.init(nullptr, false);
    const bool fragment = program.size() > 6 && program[6] == 1;
    return render::TshlValidator::validate(program, internal, 4, record,
                                           fragment ? render::kTshlFragmentKind : render::kTshlVertexKind) == 1;
}

// Whether a matrix reads rows the validator does not check: rows of
// temporaries after the first (which the program may not have written),
// or indirect rows whose last offset does not fit an operand's byte. Their
// expansion may fail, since every row is then read on its own.
bool matrixWithUncheckedRows(std::span<const uint8_t> program)
{
    for (size_t i = 0; i < render::tshlTokenCount(program); ++i) {
        const render::TshlToken token = render::tshlToken(program, i);
        const uint32_t opcode = token.opcode();
        if (opcode != render::TshlOpcodes::kM33 && opcode != render::TshlOpcodes::kM44
            && opcode != render::TshlOpcodes::kM43)
            continue;
        const render::TshlSource rows = token.source2();
        const uint32_t last = opcode == render::TshlOpcodes::kM44 ? 3 : 2;
        if (rows.indirect() ? rows.indirectOffset() + last > 255 : rows.type() == render::TshlRegisterTypes::kTemporary)
            return true;
    }
    return false;
}

void checkOptimised(std::span<const uint8_t> program, const OptionWords& words)
{
    render::TshlProgramInfo summary;
    render::TshlProgramInfo::build(program, summary);
    std::vector<uint8_t> out;
    const int answer = render::TshlOptimizer::optimise(program, words.options, words.options2, summary, out);
    if (answer == 0) {
        if (!out.empty() || (words.translation && !matrixWithUncheckedRows(program)))
            std::abort();
        return;
    }
    if (answer != 1)
        std::abort();
    if (out.empty())
        return;
    if (!validates(out, true))
        std::abort();
    render::TshlProgramInfo rebuilt;
    render::TshlProgramInfo::build(out, rebuilt);
    if (std::memcmp(&rebuilt, &summary, sizeof summary) != 0)
        std::abort();
    std::vector<uint8_t> again;
    if (render::TshlOptimizer::optimise(out, words.options, words.options2, rebuilt, again) != 1 || !again.empty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> program(data, data + size);
    if (!validates(program, false))
        return 0;
    if (program[6] == 1)
        for (const OptionWords& words : kFragmentWords)
            checkOptimised(program, words);
    else
        for (const OptionWords& words : kVertexWords)
            checkOptimised(program, words);
    return 0;
}
