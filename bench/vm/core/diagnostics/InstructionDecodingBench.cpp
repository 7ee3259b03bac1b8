// Decoding the operands of a run of typical instructions, checked and unchecked.

#include "vm/core/diagnostics/InstructionDecoding.h"
#include "vm/core/opcodes/Opcodes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace qorex::bench {
namespace {

// Builds a block of bytecode by repeating one short pattern and decodes it from start to end in
// each iteration, with or without an end bound. Branches are decoded but not followed, and items
// are counted per instruction. The pattern mixes operand forms, including two-byte variable-length
// numbers: 0x85 0x01 is 5 + 128 = 133. Its 64 copies of 20 bytes hold 576 instructions.
std::vector<uint8_t> typicalCode()
{
    const std::vector<uint8_t> pattern = { OP_getlocal0, OP_pushscope, OP_getlocal, 4, OP_pushbyte, 7,
                                           OP_callproperty, 0x85, 0x01, 2, OP_iftrue, 0x10, 0, 0,
                                           OP_debugline, 0x90, 0x03, OP_getproperty, 12, OP_returnvalue };
    std::vector<uint8_t> code;
    for (int i = 0; i < 64; ++i)
        code.insert(code.end(), pattern.begin(), pattern.end());
    return code;
}

void BM_DecodeOperands(benchmark::State& state)
{
    std::vector<uint8_t> code = typicalCode();
    // A null end selects the unchecked form.
    const uint8_t* end = state.range(0) ? code.data() + code.size() : nullptr;
    int64_t instructions = 0;
    for (auto _ : state) {
        const uint8_t* pc = code.data();
        InstructionOperands ops;
        while (pc < code.data() + code.size()) {
            // Decoding must move pc past the instruction, as nothing else in the loop advances it.
            decodeOperands(pc, end, ops);
            benchmark::DoNotOptimize(ops);
            ++instructions;
        }
    }
    state.SetItemsProcessed(instructions);
}
BENCHMARK(BM_DecodeOperands)->Arg(0)->Arg(1)->ArgNames({ "checked" });

} // namespace
} // namespace qorex::bench
