// Whether a vertex and a fragment program may be linked, on their summaries.

#include "render/3d/tshl/TshlErrorIds.h"
#include "render/3d/tshl/TshlProgramInfo.h"
#include "render/3d/tshl/TshlValidator.h"

#include <string>

namespace render {

// Stops at the first mismatch, so the order of the tests decides which error is recorded. Only 1
// means the pair may be linked.
int TshlValidator::checkLinkage(const TshlProgramInfo& fragment, const TshlProgramInfo& vertex, TshlErrorRecord& record)
{
    namespace E = TshlErrors;
    if (fragment.shaderType != uint8_t(TshlShaderType::Fragment))
        return record.fail(4, E::kFragmentNotFragment);
    if (vertex.shaderType != uint8_t(TshlShaderType::Vertex))
        return record.fail(4, E::kVertexNotVertex);
    for (int v = 0; v < TshlRegisterBounds::kVaryings; ++v) {
        const uint8_t written = vertex.varyingMasks[v];
        // Reading xy (3) where the vertex program writes x (1) leaves 3 & ~1 = 2, which is
        // refused.
        if (fragment.varyingMasks[v] & ~written) {
            record.reportWithText(E::kVaryingNotWritten, std::to_string(v));
            return 0;
        }
        // Applies even if the fragment program reads nothing more: masks 3 and 3 pass the test
        // above and fail here.
        if (written != 0 && written != 15) {
            record.reportWithText(E::kVaryingPartial, std::to_string(v));
            return 0;
        }
    }
    if (fragment.outputMasks[0] != 15)
        return record.fail(4, E::kFragmentOutputPartial);
    // Outputs must run on from 0. With 0 and 2 full and 1 unwritten, gap is set at 1 and output 2
    // is refused.
    bool gap = false;
    for (int o = 1; o < TshlRegisterBounds::kColourOutputs; ++o) {
        const uint8_t mask = fragment.outputMasks[o];
        if (mask != 0 && mask != 15)
            return record.fail(4, E::kFragmentOutputPartial);
        if (mask == 15 && gap)
            return record.fail(4, E::kNonConsecutiveOutputs);
        gap = gap || mask == 0;
    }
    if (vertex.outputMasks[0] != 15)
        return record.fail(4, E::kVertexOutputPartial);
    if (fragment.version != vertex.version)
        return record.fail(4, E::kVersionsDiffer);
    return 1;
}

} // namespace render
