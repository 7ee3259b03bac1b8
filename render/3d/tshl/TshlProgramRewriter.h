#pragma once
// The native-limit rewriter of the two baseline profiles: translates one
// validated TSHL stage into shader-model 2 or 3 tokens, only to count
// their slots and registers against the hardware those profiles stand
// for. The tokens are never run or sent anywhere.

#include "render/3d/tshl/NativeShaderStats.h"
#include "render/3d/tshl/NativeTokenList.h"
#include "render/3d/tshl/TshlProgramBytes.h"

#include <array>
#include <cstdint>
#include <span>

namespace render {

struct TshlErrorRecord;
struct TshlProgramInfo;

class TshlProgramRewriter {
public:
    explicit TshlProgramRewriter(bool constrained);

    // How many rewriters were constructed in this process; the upload
    // tests read it to see that other profiles never make one.
    static uint64_t constructed();

    // Translates stage 0 (vertex) or 1 (fragment) and counts its tokens
    // into stats(): 1 when translated and counted, 0 when the stage cannot
    // be translated (its limit check is then skipped). 'summary' is
    // replaced by the optimised program's.
    int rewrite(int stage, std::span<const uint8_t> program, TshlProgramInfo& summary);
    // The same, keeping the tokens in 'out'.
    int translate(int stage, std::span<const uint8_t> program, TshlProgramInfo& summary, NativeTokenList& out);

    const NativeShaderStats& stats() const { return m_stats; }

    // The native limit check of a validated pair under profile 0 (the
    // constrained one) or 1: the vertex stage, then (only when the vertex
    // stage could be translated) the fragment stage; a stage that cannot be
    // translated skips its check. 1 when every checked stage fits; 0 with
    // the error recorded (and raised unless deferred). The summaries are
    // the caller's and stay as they are.
    static int checkPair(bool constrained, std::span<const uint8_t> vertex, const TshlProgramInfo& vertexSummary,
                         std::span<const uint8_t> fragment, const TshlProgramInfo& fragmentSummary,
                         TshlErrorRecord& errors);
    uint32_t versionWord() const { return m_versionWord; }

private:
    struct Register {
        uint32_t type;
        uint32_t number;
    };
    bool registerFile(uint8_t tshlType, uint16_t number, Register& out) const;
    bool destinationToken(TshlDestination destination, uint32_t& out) const;
    bool sourceToken(TshlSource source, uint32_t& out) const;
    bool emitToken(TshlToken token, NativeTokenList& out) const;
    bool emitTrigonometry(TshlToken token, bool sine, NativeTokenList& out) const;
    bool emitComparison(TshlToken token, NativeTokenList& out) const;
    void emitDeclarations(const TshlProgramInfo& summary, NativeTokenList& out) const;
    void emitDefinitions(const TshlProgramInfo& summary, NativeTokenList& out) const;
    static void appendRelativeToken(NativeTokenList& out, size_t instruction);

    bool m_constrained;
    std::array<uint16_t, 16> m_attributes {};
    uint32_t m_versionWord = 0;
    uint32_t m_literalBase = 0;
    uint32_t m_internalBase = 0;
    uint32_t m_positionRegister = 0;
    uint32_t m_positionConstant = 254;
    bool m_vertex = true;
    bool m_model3 = false;
    NativeShaderStats m_stats;
};

} // namespace render
