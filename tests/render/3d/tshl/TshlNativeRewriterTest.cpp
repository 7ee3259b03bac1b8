// The native-limit rewriter's answers on programs the validator would not
// pass ("sgn" is only reachable so), and the counting on token lists whose
// last instruction claims more parameters than the list holds.

#include "render/3d/tshl/NativeShaderStats.h"
#include "render/3d/tshl/NativeTokenList.h"
#include "render/3d/tshl/TshlProgramRewriter.h"
#include "tests/render/3d/tshl/TshlProgramFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace render::test {
namespace {

TEST(TshlNativeRewriter, SgnHasANativeFormOnlyInVertexPrograms)
{
    struct Case {
        const char* text;
        int stage;
        int answer;
    };
    for (const Case& c : {Case {"vertex 1\nsgn vt0, va0\nmov vo, vt0\n", 0, 1},
                          Case {"fragment 1\nsgn ft0, v0\nmov oc, ft0\n", 1, 0}}) {
        SCOPED_TRACE(c.text);
        const std::vector<uint8_t> program = assembled(c.text);
        TshlProgramInfo summary = summaryOf(c.text);
        TshlProgramRewriter rewriter(false);
        NativeTokenList tokens;
        EXPECT_EQ(rewriter.translate(c.stage, program, summary, tokens), c.answer);
        bool sgn = false;
        for (size_t at = 1; at < tokens.count(); at += 1 + NativeTokens::parameterCount(tokens[at]))
            sgn = sgn || NativeTokens::opcode(tokens[at]) == 34;
        EXPECT_EQ(sgn, c.answer == 1);
        if (c.answer == 0) {
            EXPECT_EQ(tokens.count(), 0u) << "a stage that cannot be translated keeps no tokens";
        }
    }
}

TEST(TshlNativeRewriter, CountingStopsAtTheEndOfTheList)
{
    // texld r0, r1, s0 then a texkill whose count claims 15 parameters and
    // whose one parameter is the list's last token.
    NativeTokenList tokens;
    for (uint32_t word : {0xFFFF0200u, 0x03000042u, 0x800F0000u, 0x80E40001u, 0xA0E40800u, 0x0F000041u, 0x800F0002u})
        tokens.append(word);
    NativeShaderStats stats;
    NativeShaderStats::count(tokens, stats);
    EXPECT_EQ(stats.textureSlots, 1 + 2);
    EXPECT_EQ(stats.slots, 3);
    EXPECT_EQ(stats.temporaries, 3) << "r0, r1 and the texkill's r2";
    EXPECT_EQ(stats.dependentReads, 2) << "coordinates from r1, the texkill of r2";
}

TEST(TshlNativeRewriter, TokenListGrowsByTheRule)
{
    // (count + n + capacity + 32) rounded down to a multiple of 32.
    NativeTokenList tokens;
    EXPECT_EQ(tokens.capacity(), 16u);
    for (uint32_t i = 0; i < 17; ++i)
        tokens.append(i);
    EXPECT_EQ(tokens.capacity(), 64u) << "(16 + 1 + 16 + 32) / 32 * 32";
    tokens.reserve(100);
    EXPECT_EQ(tokens.capacity(), 192u) << "(17 + 100 + 64 + 32) / 32 * 32";
    for (uint32_t i = 0; i < 17; ++i)
        EXPECT_EQ(tokens[i], i) << "growing keeps what was written";
}

} // namespace
} // namespace render::test
