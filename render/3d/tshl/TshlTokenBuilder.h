/*
 * Keeps operands and tokens as byte arrays of their own, so that an instruction can be assembled
 * or altered away from the program it came from and then appended to a byte vector. The static
 * makers fill the arrays, the setters overwrite single fields at fixed offsets, and view() lets
 * the reading types decode the same bytes. A view only points at the array, so it must not outlive
 * the object it was taken from.
 */
#pragma once
// Writable TSHL tokens and source operands, for code that makes programs
// (the optimiser's replacement sequences). The byte layout is the one
// TshlProgramBytes.h reads.

#include "render/3d/tshl/TshlProgramBytes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace render {

// A source operand's 8 bytes.
struct TshlSourceBytes {
    std::array<uint8_t, 8> bytes {};

    static TshlSourceBytes of(TshlSource source)
    {
        TshlSourceBytes copy;
        std::memcpy(copy.bytes.data(), source.bytes, 8);
        return copy;
    }
    // A direct read of register 'type' 'number'.
    static TshlSourceBytes direct(uint8_t type, uint16_t number, uint8_t swizzle = TshlLayout::kIdentitySwizzle)
    {
        // Bytes 2, 5, 6 and 7 keep the zeros of the initialiser. Number 0x0123 is stored low byte
        // first, as 0x23 and 0x01.
        TshlSourceBytes source;
        source.bytes[0] = uint8_t(number);
        source.bytes[1] = uint8_t(number >> 8);
        source.bytes[3] = swizzle;
        source.bytes[4] = type;
        return source;
    }

    TshlSource view() const { return {bytes.data()}; }
    uint8_t swizzle() const { return bytes[3]; }
    // The selector of component 'k' (0 to 3).
    uint8_t selector(int k) const { return uint8_t((bytes[3] >> (2 * k)) & 3); }
    TshlSourceBytes withSwizzle(uint8_t swizzle) const
    {
        TshlSourceBytes copy = *this;
        copy.bytes[3] = swizzle;
        return copy;
    }
    // An indirect operand matches nothing, because its number alone does not say which register is
    // read. Swizzle and the remaining bytes are not compared.
    bool sameRegister(uint8_t type, uint16_t number) const
    {
        return !view().indirect() && view().type() == type && view().number() == number;
    }
};

// A token's 24 bytes.
struct TshlTokenBytes {
    std::array<uint8_t, TshlLayout::kTokenBytes> bytes {};

    static TshlTokenBytes of(TshlToken token)
    {
        TshlTokenBytes copy;
        std::memcpy(copy.bytes.data(), token.bytes, TshlLayout::kTokenBytes);
        return copy;
    }
    // A left-out second source is stored as eight zero bytes.
    static TshlTokenBytes make(uint32_t opcode, uint8_t type, uint16_t number, uint8_t mask, TshlSourceBytes source1,
                               TshlSourceBytes source2 = {})
    {
        TshlTokenBytes token;
        token.setOpcode(opcode);
        token.setDestination(type, number, mask);
        token.setSource(1, source1);
        token.setSource(2, source2);
        return token;
    }

    TshlToken view() const { return {bytes.data()}; }
    uint32_t opcode() const { return view().opcode(); }
    TshlDestination destination() const { return view().destination(); }
    TshlSourceBytes source(int which) const
    {
        return TshlSourceBytes::of(which == 1 ? view().source1() : view().source2());
    }

    void setOpcode(uint32_t opcode)
    {
        // Low byte first, whatever the byte order of the host.
        for (int i = 0; i < 4; ++i)
            bytes[i] = uint8_t(opcode >> (8 * i));
    }
    void setDestination(uint8_t type, uint16_t number, uint8_t mask)
    {
        bytes[4] = uint8_t(number);
        bytes[5] = uint8_t(number >> 8);
        bytes[6] = mask;
        bytes[7] = type;
    }
    void setMask(uint8_t mask) { bytes[6] = mask; }
    void setSource(int which, TshlSourceBytes source)
    {
        // Source 1 fills bytes 8 to 15 and source 2 bytes 16 to 23; any 'which' other than 1 means
        // source 2.
        std::memcpy(bytes.data() + (which == 1 ? 8 : 16), source.bytes.data(), 8);
    }
    void appendTo(std::vector<uint8_t>& out) const { out.insert(out.end(), bytes.begin(), bytes.end()); }
};

} // namespace render
