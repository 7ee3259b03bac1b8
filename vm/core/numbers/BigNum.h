#pragma once
// An unsigned integer of up to kMaxWords 32-bit words (4160 bits), least
// significant word first, in fixed storage: nothing here allocates.
//
// Invariant: 1 <= numWords() <= kMaxWords and the top word is nonzero, except
// for zero, which is one word holding 0. Operations whose result could exceed
// the storage return false, never write past it, and leave a value that keeps
// the invariant but is otherwise unspecified.

#include <cstdint>

namespace qorex {

class BigNum {
public:
    static constexpr int32_t kMaxWords = 130;

    BigNum() { m_words[0] = 0; }

    void setValue(uint64_t value);
    // 'value' must be finite, integral and non-negative; false when its
    // integer does not fit.
    [[nodiscard]] bool setFromDouble(double value);
    void copyWords(const BigNum& from);

    // this = this * factor + addend.
    [[nodiscard]] bool multiplyAdd(uint32_t factor, uint32_t addend);
    // this = this * other, schoolbook; false when the word counts add up to
    // more than kMaxWords.
    [[nodiscard]] bool multiply(const BigNum& other);
    [[nodiscard]] bool shiftLeft(uint32_t bits);
    void shiftRight(uint32_t bits);
    // this = a + b, or |a - b| when 'subtract'. 'this' may be a or b.
    [[nodiscard]] bool addOrSubtract(const BigNum& a, const BigNum& b, bool subtract);

    // -1, 0 or 1; word counts first.
    static int compare(const BigNum& a, const BigNum& b);

    // Requires this < 10 * divisor and a nonzero divisor. Returns the decimal
    // quotient digit and leaves the remainder in this.
    int divideDigit(const BigNum& divisor);

    // Correctly rounded to nearest, ties to even; +Infinity above the range.
    double toDouble() const;

    bool isZero() const { return m_numWords == 1 && m_words[0] == 0; }
    int32_t numWords() const { return m_numWords; }
    uint32_t word(int32_t index) const { return m_words[index]; }
    int32_t bitLength() const;

private:
    void trim();

    uint32_t m_words[kMaxWords];
    int32_t m_numWords = 1;
};

} // namespace qorex
