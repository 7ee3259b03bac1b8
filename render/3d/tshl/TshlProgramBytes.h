#pragma once
// The byte layout of a TSHL program: a 7-byte header, then 24-byte tokens
// (opcode, destination, two 8-byte sources), all little-endian. Readers
// over a span that never look past its end: a token is read only when all
// of its bytes lie inside the span.

#include <cstddef>
#include <cstdint>
#include <span>

namespace render {

namespace TshlLayout {
constexpr size_t kHeaderBytes = 7;
constexpr size_t kTokenBytes = 24;
constexpr size_t kMinimumProgramBytes = kHeaderBytes + kTokenBytes;
constexpr uint8_t kMagic = 0xA0;
constexpr uint8_t kShaderTypeTag = 0xA1;
constexpr uint8_t kIdentitySwizzle = 0xE4;
} // namespace TshlLayout

namespace TshlRegisterTypes {
constexpr uint8_t kAttribute = 0;
constexpr uint8_t kConstant = 1;
constexpr uint8_t kTemporary = 2;
constexpr uint8_t kOutput = 3;
constexpr uint8_t kVarying = 4;
constexpr uint8_t kSampler = 5;
constexpr uint8_t kDepthOutput = 6;
constexpr uint8_t kInstanceId = 7;
constexpr uint8_t kLiteral = 17;
constexpr uint8_t kInternalTemporary = 18;
constexpr uint8_t kInlineTemporary = 19;
constexpr uint8_t kAddress = 22;
} // namespace TshlRegisterTypes

enum class TshlShaderType : uint8_t { Vertex = 0, Fragment = 1 };

// xxxx, yyyy, zzzz or wwww: one component read in all four places.
inline bool tshlScalarSwizzle(uint8_t swizzle) { return swizzle % 0x55 == 0; }

inline uint16_t tshlReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t tshlReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct TshlDestination {
    const uint8_t* bytes;
    uint16_t number() const { return tshlReadU16(bytes); }
    uint8_t mask() const { return bytes[2]; }
    uint8_t type() const { return bytes[3]; }
    bool allZero() const { return (bytes[0] | bytes[1] | bytes[2] | bytes[3]) == 0; }
};

// A source operand's 8 bytes, read either as a register or as a sampler.
struct TshlSource {
    const uint8_t* bytes;
    uint16_t number() const { return tshlReadU16(bytes); }
    uint8_t indirectOffset() const { return bytes[2]; }
    uint8_t swizzle() const { return bytes[3]; }
    uint8_t type() const { return bytes[4]; }
    uint8_t indexType() const { return bytes[5]; }
    uint8_t indexSelect() const { return bytes[6]; }
    uint8_t flagsByte() const { return bytes[7]; }
    bool indirect() const { return (bytes[7] & 0x80) != 0; }
    bool allZero() const
    {
        uint8_t any = 0;
        for (int i = 0; i < 8; ++i)
            any |= bytes[i];
        return any == 0;
    }
    // The components the swizzle names, one bit per component.
    uint8_t swizzleMask() const
    {
        uint8_t mask = 0;
        for (int i = 0; i < 4; ++i)
            mask |= uint8_t(1u << ((bytes[3] >> (2 * i)) & 3));
        return mask;
    }
    // Sampler fields.
    int8_t lodBias() const { return int8_t(bytes[2]); }
    uint8_t readFormat() const { return bytes[5] & 0x0F; }
    uint8_t dimension() const { return bytes[5] >> 4; }
    uint8_t specialFlags() const { return bytes[6] & 0x0F; }
    // A read whose alpha comes from a sampler of its own (formats 2 and 6 with
    // the split-alpha flag), bound on the next unit.
    bool splitAlpha() const { return (readFormat() == 2 || readFormat() == 6) && (specialFlags() & 8); }
    uint8_t wrap() const { return bytes[6] >> 4; }
    uint8_t mipmap() const { return bytes[7] & 0x0F; }
    uint8_t filter() const { return bytes[7] >> 4; }
};

struct TshlToken {
    const uint8_t* bytes;
    uint32_t opcode() const { return tshlReadU32(bytes); }
    TshlDestination destination() const { return {bytes + 4}; }
    TshlSource source1() const { return {bytes + 8}; }
    TshlSource source2() const { return {bytes + 16}; }
};

// The header fields of a program of at least kHeaderBytes.
struct TshlHeader {
    const uint8_t* bytes;
    uint8_t magic() const { return bytes[0]; }
    uint32_t version() const { return tshlReadU32(bytes + 1); }
    uint8_t typeTag() const { return bytes[5]; }
    uint8_t shaderType() const { return bytes[6]; }
};

// The number of complete tokens after the header (0 for a shorter program).
inline size_t tshlTokenCount(std::span<const uint8_t> program)
{
    return program.size() < TshlLayout::kHeaderBytes ? 0
                                                      : (program.size() - TshlLayout::kHeaderBytes) / TshlLayout::kTokenBytes;
}

// Token 'index' (from 0); index must be below tshlTokenCount.
inline TshlToken tshlToken(std::span<const uint8_t> program, size_t index)
{
    return {program.data() + TshlLayout::kHeaderBytes + index * TshlLayout::kTokenBytes};
}

} // namespace render
