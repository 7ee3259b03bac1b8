#include "vm/core/numbers/BigNum.h"

#include "base/Saturating.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace qorex {

void BigNum::setValue(uint64_t value)
{
    m_words[0] = static_cast<uint32_t>(value);
    m_words[1] = static_cast<uint32_t>(value >> 32);
    // Zero still counts as one word, so m_words[m_numWords - 1] can always be read.
    m_numWords = m_words[1] ? 2 : 1;
}

bool BigNum::setFromDouble(double value)
{
    int exponent = 0;
    double fraction = std::frexp(value, &exponent);
    // Zero has no leading bit to scale by and is stored directly.
    if (fraction == 0) {
        setValue(0);
        return true;
    }
    // value = mantissa * 2^(exponent - 53), the mantissa an exact 53-bit integer.
    setValue(base::saturatingCast<uint64_t>(std::ldexp(fraction, 53)));
    int shift = exponent - 53;
    if (shift >= 0)
        return shiftLeft(static_cast<uint32_t>(shift));
    // The right shift drops the fraction: 2.75 has exponent 2, is shifted right by 51 and is
    // stored as 2.
    shiftRight(static_cast<uint32_t>(-shift));
    return true;
}

void BigNum::copyWords(const BigNum& from)
{
    if (&from == this)
        return;
    m_numWords = from.m_numWords;
    // Only the words in use are copied. Words above m_numWords may hold leftovers and must not be
    // read as zeros.
    std::memcpy(m_words, from.m_words, sizeof(uint32_t) * static_cast<size_t>(m_numWords));
}

void BigNum::trim()
{
    // Stops at one word, which keeps zero in its one-word form.
    while (m_numWords > 1 && m_words[m_numWords - 1] == 0)
        --m_numWords;
}

bool BigNum::multiplyAdd(uint32_t factor, uint32_t addend)
{
    uint64_t carry = addend;
    for (int32_t i = 0; i < m_numWords; ++i) {
        // This cannot overflow: (2^32 - 1)^2 plus a carry of at most 2^32 - 1 stays below 2^64.
        uint64_t product = static_cast<uint64_t>(m_words[i]) * factor + carry;
        m_words[i] = static_cast<uint32_t>(product);
        carry = product >> 32;
    }
    if (carry) {
        // On this failure the words have already been overwritten with the low part of the
        // product, whereas multiply, shiftLeft and addOrSubtract leave the number as it was when
        // they return false.
        if (m_numWords == kMaxWords) {
            trim();
            return false;
        }
        m_words[m_numWords++] = static_cast<uint32_t>(carry);
    }
    trim();
    return true;
}

bool BigNum::multiply(const BigNum& other)
{
    // A product has at most this many words, sometimes one fewer. The check uses the upper bound,
    // so it can refuse a product whose top word would be zero.
    int32_t count = m_numWords + other.m_numWords;
    if (count > kMaxWords)
        return false;
    // The product is built aside because the loops still read m_words, which also lets a number be
    // multiplied by itself.
    uint32_t result[kMaxWords] = {};
    for (int32_t i = 0; i < m_numWords; ++i) {
        uint64_t carry = 0;
        uint64_t digit = m_words[i];
        for (int32_t j = 0; j < other.m_numWords; ++j) {
            // The largest case, (2^32 - 1)^2 + 2 * (2^32 - 1), is exactly 2^64 - 1 and just fits.
            uint64_t sum = digit * other.m_words[j] + result[i + j] + carry;
            result[i + j] = static_cast<uint32_t>(sum);
            carry = sum >> 32;
        }
        result[i + other.m_numWords] = static_cast<uint32_t>(carry);
    }
    std::memcpy(m_words, result, sizeof(uint32_t) * static_cast<size_t>(count));
    m_numWords = count;
    trim();
    return true;
}

bool BigNum::shiftLeft(uint32_t bits)
{
    // Shifting zero would only put zero words above the first, breaking the rule on leading zeros.
    if (isZero() || bits == 0)
        return true;
    uint32_t wordShift = bits / 32;
    uint32_t bitShift = bits % 32;
    uint32_t top = m_words[m_numWords - 1];
    // Tells whether bits of the top word cross into a new one. For 0x80000001 shifted by 33, one
    // bit spills, so the count is 1 + 1 + 1 and the words become 0, 2, 1.
    bool spills = bitShift && (top >> (32 - bitShift)) != 0;
    int64_t count = int64_t(m_numWords) + wordShift + (spills ? 1 : 0);
    if (count > kMaxWords)
        return false;
    auto newCount = static_cast<int32_t>(count);
    auto shift = static_cast<int32_t>(wordShift);
    // Whole-word shifts are kept apart because a 32-bit word may not be shifted by 32, as 32 -
    // bitShift would ask below.
    if (bitShift == 0) {
        std::memmove(m_words + shift, m_words, sizeof(uint32_t) * static_cast<size_t>(m_numWords));
    } else {
        if (spills)
            m_words[newCount - 1] = top >> (32 - bitShift);
        // Runs from the top down, since the words move up within the same buffer and a lower one
        // must be read before it is overwritten.
        for (int32_t i = m_numWords - 1; i > 0; --i)
            m_words[i + shift] = (m_words[i] << bitShift) | (m_words[i - 1] >> (32 - bitShift));
        m_words[shift] = m_words[0] << bitShift;
    }
    // The vacated low words are cleared last; until the loop is done they may still hold source
    // words.
    std::fill(m_words, m_words + shift, 0u);
    m_numWords = newCount;
    return true;
}

void BigNum::shiftRight(uint32_t bits)
{
    uint32_t wordShift = bits / 32;
    uint32_t bitShift = bits % 32;
    if (wordShift >= static_cast<uint32_t>(m_numWords)) {
        setValue(0);
        return;
    }
    auto shift = static_cast<int32_t>(wordShift);
    int32_t count = m_numWords - shift;
    // Runs upward, as each word is written at or below the place it is read from.
    for (int32_t i = 0; i < count; ++i) {
        uint32_t low = m_words[i + shift] >> bitShift;
        // The next word supplies the upper bits. With bitShift 0 there are none to take, and the
        // test also avoids a shift by 32.
        uint32_t high = (bitShift && i + 1 < count) ? m_words[i + shift + 1] << (32 - bitShift) : 0;
        m_words[i] = low | high;
    }
    m_numWords = count;
    trim();
}

bool BigNum::addOrSubtract(const BigNum& a, const BigNum& b, bool subtract)
{
    // Results are gathered here first, so a or b may be this very number.
    uint32_t result[kMaxWords];
    int32_t count;
    if (!subtract) {
        const BigNum& longer = a.m_numWords >= b.m_numWords ? a : b;
        const BigNum& shorter = a.m_numWords >= b.m_numWords ? b : a;
        uint64_t carry = 0;
        for (int32_t i = 0; i < longer.m_numWords; ++i) {
            uint64_t sum = uint64_t(longer.m_words[i]) + (i < shorter.m_numWords ? shorter.m_words[i] : 0) + carry;
            result[i] = static_cast<uint32_t>(sum);
            carry = sum >> 32;
        }
        count = longer.m_numWords;
        // The carry out of a sum of two words is at most 1, so one word holding 1 is enough.
        if (carry) {
            if (count == kMaxWords)
                return false;
            result[count++] = 1;
        }
    } else {
        // The smaller is taken from the larger, so the result is the absolute difference: 3 and 5
        // give 2 in either order.
        bool aLarger = compare(a, b) >= 0;
        const BigNum& larger = aLarger ? a : b;
        const BigNum& smaller = aLarger ? b : a;
        int64_t borrow = 0;
        for (int32_t i = 0; i < larger.m_numWords; ++i) {
            int64_t diff = int64_t(larger.m_words[i]) - (i < smaller.m_numWords ? smaller.m_words[i] : 0) - borrow;
            borrow = diff < 0;
            // A negative difference gets 2^32 added, and the borrow passes to the next word.
            result[i] = static_cast<uint32_t>(diff + (borrow << 32));
        }
        count = larger.m_numWords;
    }
    std::memcpy(m_words, result, sizeof(uint32_t) * static_cast<size_t>(count));
    m_numWords = count;
    trim();
    return true;
}

int BigNum::compare(const BigNum& a, const BigNum& b)
{
    // The longer number is the larger only because neither has a leading zero word.
    if (a.m_numWords != b.m_numWords)
        return a.m_numWords < b.m_numWords ? -1 : 1;
    for (int32_t i = a.m_numWords - 1; i >= 0; --i) {
        if (a.m_words[i] != b.m_words[i])
            return a.m_words[i] < b.m_words[i] ? -1 : 1;
    }
    return 0;
}

int BigNum::divideDigit(const BigNum& divisor)
{
    // The divisor must not be zero. When this number is below ten times the divisor, the return
    // value is the whole quotient and the remainder stays here: 17 by 5 returns 3 and leaves 2.
    int32_t top = divisor.m_numWords - 1;
    if (m_numWords < divisor.m_numWords)
        return 0;
    // Estimate from the top words: the dividend's words from one below the
    // divisor's top word up, plus one, over the divisor's top two words. Both
    // truncations raise the quotient, so the estimate is never low.
    auto wordAt = [this](int32_t i) -> unsigned __int128 { return i >= 0 && i < m_numWords ? m_words[i] : 0; };
    unsigned __int128 high = wordAt(top + 1) << 64 | wordAt(top) << 32 | wordAt(top - 1);
    unsigned __int128 low = static_cast<unsigned __int128>(divisor.m_words[top]) << 32
        | (top > 0 ? divisor.m_words[top - 1] : 0);
    unsigned __int128 quotient = (high + 1) / low;
    // The cap keeps the result a single decimal digit.
    uint64_t estimate = quotient > 9 ? 9 : static_cast<uint64_t>(quotient);
    if (estimate == 0)
        return 0;
    // this -= estimate * divisor in one pass; while that went below zero the
    // estimate was one too high: add the divisor back.
    uint64_t carry = 0;
    int64_t borrow = 0;
    for (int32_t i = 0; i < m_numWords; ++i) {
        uint64_t product = (i < divisor.m_numWords ? uint64_t(divisor.m_words[i]) * estimate : 0) + carry;
        carry = product >> 32;
        // Only the low half of the product is taken off here; the high half travels in carry to
        // the next word.
        int64_t diff = int64_t(m_words[i]) - int64_t(product & 0xFFFFFFFFu) - borrow;
        borrow = diff < 0;
        m_words[i] = static_cast<uint32_t>(diff);
    }
    // The value is the words plus 'above' * 2^(32 * numWords).
    int64_t above = -static_cast<int64_t>(carry) - borrow;
    // A negative 'above' means too much was subtracted. Adding the divisor back carries out of the
    // top word, which brings 'above' back to 0.
    while (above < 0) {
        --estimate;
        uint64_t sum = 0;
        for (int32_t i = 0; i < m_numWords; ++i) {
            sum += uint64_t(m_words[i]) + (i < divisor.m_numWords ? divisor.m_words[i] : 0);
            m_words[i] = static_cast<uint32_t>(sum);
            sum >>= 32;
        }
        above += static_cast<int64_t>(sum);
    }
    trim();
    return static_cast<int>(estimate);
}

int32_t BigNum::bitLength() const
{
    uint32_t top = m_words[m_numWords - 1];
    // 256 has 23 leading zero bits in its one word, giving 9. Zero gives 0, as countl_zero is then
    // 32.
    return (m_numWords - 1) * 32 + (32 - std::countl_zero(top));
}

double BigNum::toDouble() const
{
    int32_t length = bitLength();
    if (length <= 64) {
        uint64_t value = m_words[0] | (m_numWords > 1 ? uint64_t(m_words[1]) << 32 : 0);
        return static_cast<double>(value);   // the conversion rounds to nearest even
    }
    // Gather the top 64 bits, leading bit at bit 63; everything below is sticky.
    int32_t dropped = length - 64;
    // For a length of 100, 36 bits are dropped: wordIndex is 1 and bitIndex 4, so the window
    // covers bits 36 to 99.
    int32_t wordIndex = dropped / 32;
    int32_t bitIndex = dropped % 32;
    auto wordAt = [this](int32_t i) -> uint64_t { return i < m_numWords ? m_words[i] : 0; };
    uint64_t top = (wordAt(wordIndex + 2) << 32 | wordAt(wordIndex + 1));
    uint64_t window = bitIndex ? (top << (32 - bitIndex)) | (wordAt(wordIndex) >> bitIndex)
                               : (top << 32) | wordAt(wordIndex);
    // Remembers whether any dropped bit is set, first in the word the window cuts through, then in
    // the whole words below it.
    bool sticky = bitIndex && (m_words[wordIndex] & ((1u << bitIndex) - 1)) != 0;
    for (int32_t i = 0; i < wordIndex && !sticky; ++i)
        sticky = m_words[i] != 0;

    uint64_t mantissa = window >> 11;
    uint64_t rest = window & 0x7FF;
    // The low 11 bits are compared with half a unit, 0x400. An exact half goes up only when lower
    // bits are set or the mantissa is odd, which is rounding to nearest even.
    bool roundUp = rest > 0x400 || (rest == 0x400 && (sticky || (mantissa & 1)));
    if (roundUp)
        ++mantissa;   // 2^53 is still exact; ldexp carries the exponent
    return std::ldexp(static_cast<double>(mantissa), length - 53);
}

} // namespace qorex
