// The constant classes of zolvo.display3D as script code reads them,
// through the evaluator of `tvxprobe --player`.

#include "tests/tools/tvxprobe/ProbeCases.h"

#include <gtest/gtest.h>

namespace qorex::tvxprobe {
namespace {

using Kind = tvxrun::Outcome::Kind;

TEST(Display3DConstantsProbe, ValuesAsScriptCodeReadsThem)
{
    test::expectPlayerOutcomes({
        { "zolvo.display3D.Context3DClearMask.ALL", Kind::Returned, "7" },
        { "zolvo.display3D.Context3DClearMask.COLOR", Kind::Returned, "1" },
        { "zolvo.display3D.Context3DClearMask.DEPTH", Kind::Returned, "2" },
        { "zolvo.display3D.Context3DClearMask.STENCIL", Kind::Returned, "4" },
        { "zolvo.display3D.Context3DWrapMode.CLAMP_U_REPEAT_V", Kind::Returned, "clamp_u_repeat_v" },
        { "zolvo.display3D.Context3DProfile.STANDARD_EXTENDED", Kind::Returned, "standardExtended" },
        { "zolvo.display3D.Context3DVertexBufferFormat.BYTES_4", Kind::Returned, "bytes4" },
        // Sealed, without instance properties.
        { "new zolvo.display3D.Context3DBlendFactor().ONE", Kind::Raised, "ReferenceError #1069" },
    });
}

} // namespace
} // namespace qorex::tvxprobe
