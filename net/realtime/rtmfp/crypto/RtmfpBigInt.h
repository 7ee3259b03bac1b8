#pragma once
// Multi-precision integers of the key agreement: 32-bit limbs, least
// significant first, from the library's allocation entries and wiped when
// freed. Every operation returns 0 or an error code.

#include <cstddef>
#include <cstdint>

enum RtmfpBigIntError : int {
    kBigIntOk = 0,
    kBigIntNoMemory = 1,      // the number keeps its former limbs
    kBigIntBadModulus = 4,    // modular power with a negative or even modulus
    kBigIntOutputSmall = 6,   // write bytes: the needed length is reported
    kBigIntNegative = 8,      // a magnitude subtraction would go below zero
    kBigIntDivideByZero = 10,
};

struct RtmfpBigInt {
    int32_t sign = 0;   // 1 or -1; 0 before the number was sized
    int32_t count = 0;
    uint32_t* limbs = nullptr;
};

void bigIntInit(RtmfpBigInt& x);
void bigIntFree(RtmfpBigInt& x);
int bigIntGrow(RtmfpBigInt& x, int32_t limbs);
int bigIntSetInt(RtmfpBigInt& x, int32_t value);
int bigIntReadBytes(RtmfpBigInt& x, const uint8_t* bytes, size_t length);
// Right-aligned big-endian into 'out' of *length bytes (zeros before);
// with fewer than needed, *length becomes the need and the result is 6.
int bigIntWriteBytes(const RtmfpBigInt& x, uint8_t* out, size_t* length);
size_t bigIntBitLength(const RtmfpBigInt& x);
int bigIntCompare(const RtmfpBigInt& a, const RtmfpBigInt& b);
int bigIntCompareMagnitude(const RtmfpBigInt& a, const RtmfpBigInt& b);
int bigIntCopy(RtmfpBigInt& x, const RtmfpBigInt& a);
// Outputs may be inputs.
int bigIntAdd(RtmfpBigInt& x, const RtmfpBigInt& a, const RtmfpBigInt& b);
int bigIntSubtract(RtmfpBigInt& x, const RtmfpBigInt& a, const RtmfpBigInt& b);
int bigIntMultiplyLimb(RtmfpBigInt& x, const RtmfpBigInt& a, uint32_t b);
int bigIntShiftLeft(RtmfpBigInt& x, size_t bits);
int bigIntShiftRight(RtmfpBigInt& x, size_t bits);
// 0 <= r < b for positive b.
int bigIntRemainder(RtmfpBigInt& r, const RtmfpBigInt& a, const RtmfpBigInt& b);
// x = a^e mod n for odd positive n (Montgomery multiplication, sliding
// window over the exponent).
int bigIntModularPower(RtmfpBigInt& x, const RtmfpBigInt& a, const RtmfpBigInt& e, const RtmfpBigInt& n);

// A number that is freed (and so wiped) at the end of its scope.
struct RtmfpScopedBigInt {
    RtmfpBigInt n;
    RtmfpScopedBigInt() { bigIntInit(n); }
    ~RtmfpScopedBigInt() { bigIntFree(n); }
    RtmfpScopedBigInt(const RtmfpScopedBigInt&) = delete;
    RtmfpScopedBigInt& operator=(const RtmfpScopedBigInt&) = delete;
};
