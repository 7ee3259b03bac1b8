// The constant classes of zolvo.display3D as script code reads them,
// through the evaluator of `tvxprobe --player`.

#include "tools/tvxprobe/Prober.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorex::tvxprobe {
namespace {

using Kind = tvxrun::Outcome::Kind;

TEST(Display3DConstantsProbe, ValuesAsScriptCodeReadsThem)
{
    Prober prober { PlayerProbe { false, 0 } };
    const struct {
        const char* expression;
        const char* text;
        bool raises = false;
    } cases[] = {
        { "zolvo.display3D.Context3DClearMask.ALL", "7" },
        { "zolvo.display3D.Context3DClearMask.COLOR", "1" },
        { "zolvo.display3D.Context3DClearMask.DEPTH", "2" },
        { "zolvo.display3D.Context3DClearMask.STENCIL", "4" },
        { "zolvo.display3D.Context3DWrapMode.CLAMP_U_REPEAT_V", "clamp_u_repeat_v" },
        { "zolvo.display3D.Context3DProfile.STANDARD_EXTENDED", "standardExtended" },
        { "zolvo.display3D.Context3DVertexBufferFormat.BYTES_4", "bytes4" },
        { "new zolvo.display3D.Context3DBlendFactor().ONE", "ReferenceError #1069", true },   // sealed, no properties
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const tvxrun::Outcome outcome = prober.evaluate(c.expression);
        EXPECT_EQ(outcome.kind, c.raises ? Kind::Raised : Kind::Returned);
        EXPECT_EQ(outcome.text, c.text);
    }
}

} // namespace
} // namespace qorex::tvxprobe
