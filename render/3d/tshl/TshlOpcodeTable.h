#pragma once
// The TSHL opcode table: one record per opcode (record n is opcode n), with
// the opcode's name, its flags and the kinds of its two source operands.

#include <array>
#include <cstdint>

namespace render {

// Opcode flags.
namespace TshlOpcodeFlags {
constexpr uint16_t kNoDestination = 0x0001;
constexpr uint16_t kOpensBlock = 0x0002;
constexpr uint16_t kClosesBlock = 0x0004;
constexpr uint16_t kFragmentOnly = 0x0008;
constexpr uint16_t kSource2Identity = 0x0010;
constexpr uint16_t kMaskXyz = 0x0020;
constexpr uint16_t kCrossComponent = 0x0080;
constexpr uint16_t kElseBranch = 0x0100;
constexpr uint16_t kNeedsVersion2 = 0x0200;
constexpr uint16_t kDistinctComparison = 0x0400;
constexpr uint16_t kBothConstantsAllowed = 0x0800;
constexpr uint16_t kNotImplemented = 0xFFFF;
} // namespace TshlOpcodeFlags

// Source operand kinds (bits).
namespace TshlOperandKinds {
constexpr uint8_t kUnused = 0x00;
constexpr uint8_t kScalar = 0x01;
constexpr uint8_t kRead = 0x02;
constexpr uint8_t kSampler = 0x08;
constexpr uint8_t kThreeRows = 0x10;
constexpr uint8_t kFourRows = 0x20;
constexpr uint8_t kNoIndirect = 0x40;
} // namespace TshlOperandKinds

// Opcodes the checks, the optimiser and the translator name.
namespace TshlOpcodes {
constexpr uint32_t kMov = 0;
constexpr uint32_t kSub = 2;
constexpr uint32_t kMul = 3;
constexpr uint32_t kDiv = 4;
constexpr uint32_t kRcp = 5;
constexpr uint32_t kMin = 6;
constexpr uint32_t kMax = 7;
constexpr uint32_t kSqt = 9;
constexpr uint32_t kRsq = 10;
constexpr uint32_t kPow = 11;
constexpr uint32_t kLog = 12;
constexpr uint32_t kExp = 13;
constexpr uint32_t kNrm = 14;
constexpr uint32_t kSin = 15;
constexpr uint32_t kCos = 16;
constexpr uint32_t kCrs = 17;
constexpr uint32_t kDp3 = 18;
constexpr uint32_t kDp4 = 19;
constexpr uint32_t kNeg = 21;
constexpr uint32_t kSat = 22;
constexpr uint32_t kM33 = 23;
constexpr uint32_t kM44 = 24;
constexpr uint32_t kM43 = 25;
constexpr uint32_t kDdx = 26;
constexpr uint32_t kDdy = 27;
constexpr uint32_t kEls = 32;
constexpr uint32_t kTed = 38;
constexpr uint32_t kKil = 39;
constexpr uint32_t kTex = 40;
constexpr uint32_t kSge = 41;
constexpr uint32_t kSlt = 42;
constexpr uint32_t kSgn = 43;
constexpr uint32_t kSeq = 44;
constexpr uint32_t kSne = 45;
constexpr uint32_t kCount = 46;
} // namespace TshlOpcodes

struct TshlOpcode {
    char name[4];
    uint16_t opcode;
    uint16_t flags;
    uint8_t source1;
    uint8_t source2;

    bool has(uint16_t flag) const { return flags != TshlOpcodeFlags::kNotImplemented && (flags & flag) != 0; }
    bool implemented() const { return flags != TshlOpcodeFlags::kNotImplemented; }
    bool hasTwoSources() const { return source1 != TshlOperandKinds::kUnused && source2 != TshlOperandKinds::kUnused; }
};

using TshlOpcodeTable = std::array<TshlOpcode, TshlOpcodes::kCount>;

const TshlOpcodeTable& tshlOpcodeTable();

// The record of 'opcode', or null when it is out of the table.
const TshlOpcode* findTshlOpcode(uint32_t opcode);

// Opcodes 32 to 38 (else, end and the unimplemented ones) read no source.
inline bool tshlOpcodeReadsNoSource(uint32_t opcode) { return opcode >= TshlOpcodes::kEls && opcode <= TshlOpcodes::kTed; }

} // namespace render
