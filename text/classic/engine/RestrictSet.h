#pragma once
// The characters a restrict pattern lets through: one bit per UTF-16 code
// unit. "a-z" adds a range, "^" switches between adding and removing (a
// leading one starts from every unit), "\" escapes the next unit.

#include <bitset>
#include <memory>
#include <string>

namespace coreplayer::text {

class RestrictSet {
public:
    // None for an empty pattern.
    static std::unique_ptr<RestrictSet> build(const std::u16string& pattern);
    bool allows(char16_t unit) const { return m_bits.test(unit); }
    void setBit(char16_t unit, bool on) { m_bits.set(unit, on); }

private:
    std::bitset<0x10000> m_bits;
};

// The filter of one insertion: active from version 9 whenever a pattern is
// set (an empty one lets nothing but line ends through), below 9 only when
// the pattern built a set.
class RestrictFilter {
public:
    RestrictFilter(const std::u16string& pattern, bool hasPattern, int32_t version);
    bool active() const { return m_active; }
    // A unit passes when its bit is set; line ends always pass.
    bool allows(char16_t unit) const { return !m_active || unit == 10 || unit == 13 || (m_set && m_set->allows(unit)); }
    // The same, also letting an ASCII letter through when its other case is
    // allowed.
    bool allowsEitherCase(char16_t unit) const
    {
        if (allows(unit))
            return true;
        const bool lower = unit >= u'a' && unit <= u'z', upper = unit >= u'A' && unit <= u'Z';
        return (lower || upper) && allows(char16_t(lower ? unit - 32 : unit + 32));
    }

private:
    std::unique_ptr<RestrictSet> m_set;
    bool m_active = false;
};

} // namespace coreplayer::text
