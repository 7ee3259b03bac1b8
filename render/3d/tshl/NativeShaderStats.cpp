/*
 * Measures what a native token list uses and compares it with a set of limits. count walks the
 * instructions, adds up their slot costs and marks the registers they name in local maps, then
 * stores the totals. setLimits fills only the limit fields and count only the totals, so either
 * may run first, but both must have run before check, which reports the first excess to the error
 * record.
 */
#include "render/3d/tshl/NativeShaderStats.h"

#include "render/3d/tshl/TshlErrorIds.h"
#include "render/3d/tshl/TshlErrorRecord.h"

#include <array>
#include <initializer_list>

namespace render {

namespace {

namespace N = NativeTokens;

struct SlotCost {
    uint8_t arithmetic;
    uint8_t texture;
};

// Covers opcodes 0 to 96; higher ones cost nothing in count.
constexpr uint32_t kCostedOpcodes = 97;

// Evaluated at compile time, where an opcode past the table's end in a list fails to compile.
// Opcodes named nowhere, such as 30 and 31, keep a cost of zero.
constexpr std::array<SlotCost, kCostedOpcodes> makeCosts()
{
    std::array<SlotCost, kCostedOpcodes> costs {};
    auto arithmetic = [&](std::initializer_list<int> ops, uint8_t cost) {
        for (int op : ops)
            costs[size_t(op)].arithmetic = cost;
    };
    auto texture = [&](std::initializer_list<int> ops, uint8_t cost) {
        for (int op : ops)
            costs[size_t(op)].texture = cost;
    };
    // These helpers and loops assign rather than add, so an opcode listed twice for the same kind
    // would keep its last cost.
    for (int op = 0; op <= 17; ++op)
        costs[size_t(op)].arithmetic = 1;
    arithmetic({19, 28, 34, 35, 42, 43, 44, 46, 78, 79, 80, 88, 94}, 1);
    arithmetic({18, 24, 25, 29, 33, 39, 89, 90, 91, 92}, 2);
    arithmetic({21, 23, 26, 27, 32, 36, 38, 40, 41, 45}, 3);
    arithmetic({20, 22}, 4);
    arithmetic({96}, 5);
    arithmetic({37}, 8);
    texture({64, 82, 83, 84, 85, 86, 87}, 1);
    for (int op = 66; op <= 77; ++op)
        costs[size_t(op)].texture = 1;
    texture({65}, 2);
    texture({93}, 3);
    texture({95}, 5);
    return costs;
}

constexpr std::array<SlotCost, kCostedOpcodes> kCosts = makeCosts();

// mark indexes the arrays without a range test, so register numbers must stay below this.
constexpr int kRegisterNumbers = 2048;
// Bits of one byte per register, combined with |= so that one mark does not erase the other.
constexpr uint8_t kUsed = 1;
constexpr uint8_t kTextureWritten = 2;

// One register file's bytes and its highest marked number (-1: none).
struct RegisterMap {
    std::array<uint8_t, kRegisterNumbers> bytes {};
    int highest = -1;

    // Counts distinct registers, not the highest number plus one: marks on 0 and 5 give 2. With
    // nothing marked 'highest' is -1 and the loop does not run.
    int used() const
    {
        int n = 0;
        for (int i = 0; i <= highest; ++i)
            n += bytes[size_t(i)] != 0;
        return n;
    }
};

struct Maps {
    RegisterMap temporaries;
    RegisterMap inputs;
    RegisterMap constants;

    RegisterMap* file(uint32_t parameter)
    {
        switch (N::registerType(parameter)) {
        case 0: return &temporaries;
        case 1: return &inputs;
        case 2: return &constants;
        // Parameters of other register types get no map, so mark passes over them and they count
        // towards no limit.
        default: return nullptr;
        }
    }
    void mark(uint32_t parameter)
    {
        if (RegisterMap* map = file(parameter)) {
            const int number = int(N::registerNumber(parameter));
            map->bytes[size_t(number)] |= kUsed;
            if (number > map->highest)
                map->highest = number;
        }
    }
};

bool isTemporary(uint32_t parameter) { return N::registerType(parameter) == 0; }

} // namespace

void NativeShaderStats::count(const NativeTokenList& tokens, NativeShaderStats& stats)
{
    // Clears the totals of an earlier run; the limits are left alone.
    stats.slots = stats.arithmeticSlots = stats.textureSlots = 0;
    stats.constants = stats.temporaries = stats.inputs = stats.dependentReads = 0;
    Maps maps;
    const size_t total = tokens.count();
    // Token 0 is not read as an instruction.
    size_t at = 1;
    while (at < total) {
        const uint32_t instruction = tokens[at];
        const uint32_t opcode = N::opcode(instruction);
        const size_t declared = N::parameterCount(instruction);
        // Cannot wrap below zero, as the loop condition keeps 'at' under 'total'.
        const size_t available = total - at - 1;
        // Keeps a cut-off last instruction from reading past the list. With 10 tokens, an
        // instruction at 8 declaring three parameters has one available, so param(2) is null and
        // mark skips it.
        const size_t params = declared < available ? declared : available;
        // Parameter i (from 1), or none when the list ends first.
        auto param = [&](size_t i) -> const uint32_t* { return i <= params ? &tokens.data()[at + i] : nullptr; };
        auto mark = [&](std::initializer_list<size_t> which) {
            for (size_t i : which)
                if (const uint32_t* p = param(i))
                    maps.mark(*p);
        };
        if (opcode < kCostedOpcodes) {
            stats.arithmeticSlots += kCosts[opcode].arithmetic;
            stats.textureSlots += kCosts[opcode].texture;
            stats.slots += kCosts[opcode].arithmetic + kCosts[opcode].texture;
        }
        switch (opcode) {
        case 2: case 3: case 5: case 8: case 9: case 10: case 11: case 12: case 13:
        case 20: case 21: case 22: case 23: case 24: case 32: case 33: case 94:
            mark({1, 2, 3});
            break;
        case 1: case 6: case 7: case 14: case 15: case 19: case 26: case 34: case 35: case 36: case 46: case 91: case 92:
            mark({1, 2});
            break;
        case 4: case 18: case 37: case 88: case 90:
            mark({1, 2});
            // Asking for 3 and 4 together also suits an instruction with three parameters, as
            // param(4) is then null.
            if (declared > 2)
                mark({3, 4});
            break;
        case 25: case 30: case 38: case 40: case 96:
            mark({1});
            break;
        case 41: case 45:
            mark({1, 2});
            break;
        case 31:
            // Parameter 1 is left out of the register maps for this opcode.
            mark({2});
            break;
        case 81: case 47: case 48:
            mark({1});
            break;
        case 66: case 95:
            if (const uint32_t* destination = param(1); destination && isTemporary(*destination)) {
                // A reference, so the flag set below lands in the map and is seen by later
                // instructions.
                uint8_t& byte = maps.temporaries.bytes[N::registerNumber(*destination)];
                // Writing a temporary that already holds a texture result adds one, and
                // coordinates taken from a temporary add another. Two reads into temporary 0 with
                // coordinates from an input register give 0 and then 1.
                if (byte & kTextureWritten)
                    ++stats.dependentReads;
                else
                    byte |= kTextureWritten;
            }
            if (const uint32_t* coordinates = param(2); coordinates && isTemporary(*coordinates))
                ++stats.dependentReads;
            mark({1, 2, 3});
            break;
        case 65:
            if (const uint32_t* reg = param(1); reg && isTemporary(*reg)) {
                // Counted without looking at earlier writes. The flag set next makes a later
                // opcode 66 or 95 into the same register count as well.
                ++stats.dependentReads;
                maps.temporaries.bytes[N::registerNumber(*reg)] |= kTextureWritten;
            }
            mark({1});
            break;
        default:
            break;
        }
        // Advances by the declared length, not the clipped one, so a cut-off instruction moves
        // 'at' past the end and stops the loop.
        at += 1 + declared;
    }
    stats.temporaries = maps.temporaries.used();
    stats.constants = maps.constants.used();
    stats.inputs = maps.inputs.used();
}

void NativeShaderStats::setLimits(bool constrained)
{
    if (constrained) {
        fragmentSlotLimit = 96;
        vertexSlotLimit = 256;
        arithmeticSlotLimit = 64;
        textureSlotLimit = 32;
        fragmentConstantLimit = 32;
        vertexConstantLimit = 256;
        temporaryLimit = 12;
        inputLimit = 8;
        // Unlike the other limits this one is exclusive: check refuses a count equal to it, so 4
        // permits three reads.
        dependentReadLimit = 4;
    } else {
        fragmentSlotLimit = vertexSlotLimit = arithmeticSlotLimit = textureSlotLimit = 2048;
        fragmentConstantLimit = vertexConstantLimit = 1024;
        temporaryLimit = 12;
        inputLimit = 16;
        dependentReadLimit = 2048;
    }
}

// Returns 1 when everything fits and 0 at the first excess, so the order of the tests decides
// which error is reported.
int NativeShaderStats::check(const NativeShaderStats& s, TshlErrorRecord& record, bool vertex)
{
    namespace E = TshlErrors;
    // Gives back 0 so that each test can report and leave in one statement.
    auto fail = [&](int32_t id, int32_t limit, int32_t detected) {
        record.reportNativeLimit(id, limit, detected, vertex);
        return 0;
    };
    // A vertex program is held to its total alone, while a fragment program also has separate
    // arithmetic and texture limits. Under the constrained set, 70 arithmetic and 10 texture slots
    // pass the total of 96 but fail the arithmetic limit of 64.
    if (vertex) {
        if (s.slots > s.vertexSlotLimit)
            return fail(E::kNativeSlots, s.vertexSlotLimit, s.slots);
        if (s.constants > s.vertexConstantLimit)
            return fail(E::kNativeConstants, s.vertexConstantLimit, s.constants);
    } else {
        if (s.slots > s.fragmentSlotLimit)
            return fail(E::kNativeSlots, s.fragmentSlotLimit, s.slots);
        if (s.arithmeticSlots > s.arithmeticSlotLimit)
            return fail(E::kNativeArithmeticSlots, s.arithmeticSlotLimit, s.arithmeticSlots);
        if (s.textureSlots > s.textureSlotLimit)
            return fail(E::kNativeTextureSlots, s.textureSlotLimit, s.textureSlots);
        if (s.constants > s.fragmentConstantLimit)
            return fail(E::kNativeConstants, s.fragmentConstantLimit, s.constants);
    }
    if (s.inputs > s.inputLimit)
        return fail(E::kNativeInputs, s.inputLimit, s.inputs);
    if (s.temporaries > s.temporaryLimit)
        return fail(E::kNativeTemporaries, s.temporaryLimit, s.temporaries);
    // Reports the limit less one, the highest count that would have passed.
    if (s.dependentReads >= s.dependentReadLimit)
        return fail(E::kNativeDependentReads, s.dependentReadLimit - 1, s.dependentReads);
    return 1;
}

} // namespace render
