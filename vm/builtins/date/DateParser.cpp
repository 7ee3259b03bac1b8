/*
 * Reads a date text in one pass from left to right and turns it into a time value. What a number
 * means depends on the separator before it, the unit after it and the fields already set, so the
 * order of the tests in takeNumber is part of the grammar. Words supply month names, AM or PM, and
 * UTC. The first piece that fits nowhere makes the result NaN; otherwise compose builds the date
 * at the end.
 */
#include "vm/builtins/date/DateParser.h"

#include "vm/builtins/date/Date.h"

#include <cmath>
#include <limits>
#include <optional>

namespace qorex::DateParser {

namespace {

// Indexes 0-11 months, 12-18 weekdays, 19 "GMT", 20 "UTC".
constexpr char kNames[] = "JanFebMarAprMayJunJulAugSepOctNovDecSunMonTueWedThuFriSatGMTUTC";
// Must match kNames: 12 months, 7 weekdays and 2 zone names of three letters each.
constexpr int32_t kNameCount = 21;
constexpr int32_t kMonthNameCount = 12;
constexpr int32_t kUTCName = 20;

// The unit after a number run, or kEnd when the run ends the text.
constexpr int32_t kEnd = -1;

bool isDigit(int32_t u) { return u >= '0' && u <= '9'; }
bool isAsciiLetter(int32_t u) { return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'); }
// The lower bound keeps kEnd, which is -1, from passing as a blank.
bool isBlank(int32_t u) { return u >= 0 && u < 33; }   // blanks and controls

// Digits accumulate unsigned and stop at the largest value, so an overlong
// run neither overflows nor wraps into a small number.
uint32_t appendDigit(uint32_t n, int32_t digit)
{
    constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
    // Tests before multiplying: 429496729 followed by 5 still fits and gives 4294967295, while
    // 429496730 followed by any digit stops at the maximum and stays there.
    if (n > (kMax - uint32_t(digit)) / 10)
        return kMax;
    return n * 10 + uint32_t(digit);
}

template<class Unit>
class Parser {
public:
    Parser(const Unit* units, int32_t length) : m_units(units), m_length(length) { }

    double run()
    {
        if (m_length <= 0)
            return NAN;
        while (m_pos < m_length) {
            int32_t u = m_units[m_pos];
            // A hyphen is a sign only directly before a digit; elsewhere, as in "10-Jan", it just
            // separates. Blanks and commas leave m_prev alone, so a sign still holds for a number
            // after a space.
            if (isBlank(u) || u == ',' || u == '-') {
                if (u == '-' && m_pos + 1 < m_length && isDigit(m_units[m_pos + 1]))
                    m_prev = '-';
                ++m_pos;
            } else if (u == '+' || u == '/' || u == ':') {
                m_prev = u;
                ++m_pos;
            } else if (isDigit(u)) {
                if (!readNumber())
                    return NAN;
            } else if (!readWord()) {
                return NAN;
            }
        }
        return compose();
    }

private:
    using Field = std::optional<int64_t>;

    bool readNumber()
    {
        uint32_t n = 0;
        while (m_pos < m_length && isDigit(m_units[m_pos]))
            n = appendDigit(n, m_units[m_pos++] - '0');
        // The unit after the digits is only looked at, not consumed; the main loop handles it
        // next.
        int32_t c = m_pos < m_length ? int32_t(m_units[m_pos]) : kEnd;
        bool taken = takeNumber(n, c);
        // Cleared after takeNumber has used it, so a separator affects one number only.
        m_prev = 0;
        return taken;
    }

    bool takeNumber(int64_t n, int32_t c)
    {
        if (m_prev == '+' || m_prev == '-')
            return takeOffset(n);
        // Numbers from 70 up are taken as years. A smaller one is a year only as the third part of
        // a slash date: in "1/2/05" the 1 becomes month 0, the 2 the day, and 05 the year 1905.
        if (n >= 70 || (m_prev == '/' && m_month && m_day && !m_year))
            return takeYear(n, c);
        if (c == ':')
            return setFirstUnset(m_hour, m_minute, n);
        if (c == '/') {
            // The first number before a slash is the month, stored from 0. If the month is already
            // known, the number is the day instead.
            if (!m_month) {
                m_month = n - 1;
                return true;
            }
            return setIfUnset(m_day, n);
        }
        if (c != '-' && c != ',' && !isBlank(c) && c != kEnd)
            return false;
        // Handles the last part of a clock time, which has no colon after it: in "10:30:45" the
        // colons make 10 the hour and 30 the minute, and 45 lands here as the second. In "10:30"
        // the 30 lands here as the minute.
        if (m_hour && !m_minute)
            m_minute = n;
        else if (m_minute && !m_second)
            m_second = n;
        else
            return setIfUnset(m_day, n);
        return true;
    }

    // The offset is what is added to the clock time to reach UTC.
    bool takeOffset(int64_t n)
    {
        // Below 24 the number is whole hours, otherwise hours and minutes run together: 5 gives
        // 300 and 0530 gives 30 + 60 * 5 = 330.
        int64_t minutes = n < 24 ? 60 * n : n % 100 + 60 * (n / 100);
        if (m_offset && *m_offset != 0)
            return false;   // only the 0 of "UTC" may be replaced
        // A zone ahead of UTC must be subtracted, so "+0530" is stored as -330.
        m_offset = m_prev == '+' ? -minutes : minutes;
        return true;
    }

    bool takeYear(int64_t n, int32_t c)
    {
        if (m_year || (c != kEnd && c != ',' && c != '/' && !isBlank(c)))
            return false;
        // Two-digit years belong to the 1900s: 99 becomes 1999, while 100 stays 100.
        m_year = n < 100 ? n + 1900 : n;
        return true;
    }

    // A word: its first unit and the run of ASCII letters after it.
    bool readWord()
    {
        int32_t start = m_pos;
        if (start == m_length - 1)
            return false;
        int32_t end = start + 1;
        while (end < m_length && isAsciiLetter(m_units[end]))
            ++end;
        int32_t count = end - start;
        // The scan above did not test the first unit, so stray symbols are refused here. Full
        // names fail too: "January" has seven letters.
        if (count == 1 || count > 3 || !isAsciiLetter(m_units[start]))
            return false;
        m_pos = end;
        m_prev = 0;
        return count == 2 ? takeMeridiem(m_units + start) : takeName(m_units + start);
    }

    bool takeMeridiem(const Unit* word)
    {
        bool pm = word[0] == 'P';
        if ((!pm && word[0] != 'A') || word[1] != 'M')
            return false;
        // The hour must already have been read, and be at most 12. Then 12 AM becomes 0, 12 PM
        // stays 12 and 1 PM becomes 13.
        if (!m_hour || *m_hour > 12)
            return false;
        if (pm && *m_hour != 12)
            *m_hour += 12;
        else if (!pm && *m_hour == 12)
            *m_hour = 0;
        return true;
    }

    bool takeName(const Unit* word)
    {
        for (int32_t i = 0; i < kNameCount; ++i) {
            const char* name = kNames + 3 * i;
            // The comparison is exact, so "jan" or "JAN" does not match.
            if (word[0] != Unit(name[0]) || word[1] != Unit(name[1]) || word[2] != Unit(name[2]))
                continue;
            if (i < kMonthNameCount)
                m_month = i;
            else if (i == kUTCName)
                m_offset = 0;
            return true;   // weekdays and "GMT" say nothing
        }
        return false;
    }

    static bool setIfUnset(Field& field, int64_t n)
    {
        if (field)
            return false;
        field = n;
        return true;
    }

    static bool setFirstUnset(Field& first, Field& second, int64_t n)
    {
        // The second field is tried only when the first is taken; with both set, a further number
        // before a colon fails the parse.
        return setIfUnset(first, n) || setIfUnset(second, n);
    }

    // Field values are not range-checked: hour 25 rolls into the next day.
    double compose() const
    {
        // Year, month and day are required; a missing clock time counts as midnight.
        if (!m_year || !m_month || !m_day)
            return NAN;
        // Any offset, even 0, makes the fields count as UTC; without one they are local time. For
        // "10:00 GMT+0530" the fields are built as 10:00 UTC and the stored -330 minutes move the
        // result to 04:30 UTC.
        Date date(double(*m_year), double(*m_month), double(*m_day), double(m_hour.value_or(0)),
            double(m_minute.value_or(0)), double(m_second.value_or(0)), 0, m_offset.has_value());
        return m_offset ? date.getTime() + double(*m_offset) * Date::kMsPerMinute : date.getTime();
    }

    const Unit* m_units;
    int32_t m_length;
    int32_t m_pos = 0;
    int32_t m_prev = 0;   // last significant separator, 0 for none
    Field m_year, m_month, m_day, m_hour, m_minute, m_second;
    Field m_offset;   // minutes
};

} // namespace

double parse(const uint8_t* units, int32_t length)
{
    return Parser<uint8_t>(units, length).run();
}

double parse(const char16_t* units, int32_t length)
{
    return Parser<char16_t>(units, length).run();
}

} // namespace qorex::DateParser
