// The seven string forms of a date, expanded from small patterns.

#include "vm/builtins/date/Date.h"

#include "base/Saturating.h"
#include "vm/builtins/date/DateTables.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace qorex {

namespace {

// The values a pattern can show.
enum class Field : uint8_t {
    Weekday,
    Month,
    Day,
    Year,
    Hours,
    Hours12,
    Minutes,
    Seconds,
    Sign,
    ZoneHours,
    ZoneMinutes,
    // Must stay the last enumerator, because FormFields sizes its value array from it.
    Meridiem,
};

// The entries of fields must follow the directives of pattern in order and in kind, since
// expandPattern takes one argument per directive and checks neither. A text field such as Month
// needs %3; with %d it would print the unused number 0.
struct FormPattern {
    const char* pattern;
    Field fields[10];   // one per directive, in order
};

// The row position is the form index that callers pass, so rows must keep the order of DateForm.
// Days use %d and are not padded (day 1 shows as 1), while clock fields use %2 and are.
const FormPattern kForms[] = {
    { "%3 %3 %d %2:%2:%2 GMT%c%2%2 %d",
        { Field::Weekday, Field::Month, Field::Day, Field::Hours, Field::Minutes, Field::Seconds, Field::Sign,
            Field::ZoneHours, Field::ZoneMinutes, Field::Year } },
    { "%3 %3 %d %d", { Field::Weekday, Field::Month, Field::Day, Field::Year } },
    { "%2:%2:%2 GMT%c%2%2",
        { Field::Hours, Field::Minutes, Field::Seconds, Field::Sign, Field::ZoneHours, Field::ZoneMinutes } },
    { "%3 %3 %d %d %2:%2:%2 %cM",
        { Field::Weekday, Field::Month, Field::Day, Field::Year, Field::Hours12, Field::Minutes, Field::Seconds,
            Field::Meridiem } },
    { "%3 %3 %d %d", { Field::Weekday, Field::Month, Field::Day, Field::Year } },
    { "%2:%2:%2 %cM", { Field::Hours12, Field::Minutes, Field::Seconds, Field::Meridiem } },
    { "%3 %3 %d %2:%2:%2 %d UTC",
        { Field::Weekday, Field::Month, Field::Day, Field::Hours, Field::Minutes, Field::Seconds, Field::Year } },
};

constexpr int32_t kFormCount = int32_t(sizeof(kForms) / sizeof(kForms[0]));

// A directive's value: a number, a character (as a number) or a text.
struct FormatArg {
    int64_t number = 0;
    const char* text = nullptr;
};

// The fields of one date, worked out once for any pattern.
class FormFields {
public:
    FormFields(double time, bool utc)
    {
        double shown = utc ? time : Date::localTime(time);
        // Signed minutes from UTC to the shown time, positive east of Greenwich; 0 when the UTC
        // form is asked for, because shown then equals time.
        int64_t zone = base::saturatingToInt64((shown - time) / Date::kMsPerMinute);   // below a day
        int32_t hours = Date::hourFromTime(shown);
        // The name tables are packed three characters to a name, so month 2 starts at offset 6.
        // The pointer is not to a separate string, which is why %3 copies exactly three
        // characters.
        m_values[int(Field::Weekday)].text = kWeekdayNames + 3 * Date::weekDay(shown);
        m_values[int(Field::Month)].text = kMonthNames + 3 * Date::monthFromTime(shown);
        m_values[int(Field::Day)].number = Date::dateFromTime(shown);
        m_values[int(Field::Year)].number = Date::yearFromTime(shown);
        m_values[int(Field::Hours)].number = hours;
        // Hours 0 and 12 both show as 12, and 13 shows as 1; Meridiem tells the halves of the day
        // apart.
        m_values[int(Field::Hours12)].number = hours % 12 == 0 ? 12 : hours % 12;
        m_values[int(Field::Minutes)].number = Date::minFromTime(shown);
        m_values[int(Field::Seconds)].number = Date::secFromTime(shown);
        m_values[int(Field::Sign)].number = zone >= 0 ? '+' : '-';
        // The sign is shown by its own field, so the hours and minutes come from the absolute
        // value: a zone of -210 gives '-', 3 and 30, shown as -0330.
        m_values[int(Field::ZoneHours)].number = std::llabs(zone) / 60;
        m_values[int(Field::ZoneMinutes)].number = std::llabs(zone) % 60;
        m_values[int(Field::Meridiem)].number = hours < 12 ? 'A' : 'P';
    }
    const FormatArg& operator[](Field field) const { return m_values[int(field)]; }

private:
    FormatArg m_values[int(Field::Meridiem) + 1];
};

// Output into a bounded UTF-16 buffer; remembers when something did not fit.
class UnitWriter {
public:
    UnitWriter(char16_t* buffer, int32_t capacity) : m_buffer(buffer), m_capacity(capacity) { }
    void put(char unit)
    {
        // Once the buffer is full, further units are dropped and the flag stays set, so callers
        // can write on without checks and ask overflowed() at the end.
        if (m_length < m_capacity)
            m_buffer[m_length++] = char16_t(uint8_t(unit));
        else
            m_overflowed = true;
    }
    void put(const char* text, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            put(text[i]);
    }
    int32_t length() const { return m_length; }
    bool overflowed() const { return m_overflowed; }

private:
    char16_t* m_buffer;
    int32_t m_capacity;
    int32_t m_length = 0;
    bool m_overflowed = false;
};

// Directives: %2 two decimal digits, %3 three characters of a name, %c one
// character, %d a signed decimal, %s a NUL-terminated text; other characters
// are copied; any other directive writes nothing.
void expandPattern(const char* pattern, const FormatArg* args, UnitWriter& out)
{
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        // A lone % at the end of the pattern stops here; otherwise the loop's own increment would
        // step past the terminating NUL.
        if (!*++p)
            break;
        switch (*p) {
        case '2': {
            // Only the last two digits of the absolute value are shown: 7 gives 07 and 123 gives
            // 23.
            int64_t v = std::llabs(args->number);
            out.put(char('0' + (v / 10) % 10));
            out.put(char('0' + v % 10));
            ++args;
            break;
        }
        case '3':
            out.put(args->text, 3);
            ++args;
            break;
        case 'c':
            out.put(char(args->number));
            ++args;
            break;
        case 'd': {
            // The longest int64_t, with its minus sign, takes 20 characters, so to_chars cannot
            // run out of room and its error code is not looked at.
            char digits[24];
            auto result = std::to_chars(digits, digits + sizeof(digits), args->number);
            out.put(digits, size_t(result.ptr - digits));
            ++args;
            break;
        }
        case 's':
            out.put(args->text, std::strlen(args->text));
            ++args;
            break;
        default:
            break;
        }
    }
}

} // namespace

bool Date::format(char16_t* buffer, int32_t capacity, int32_t formatIndex, int32_t& outLength) const
{
    // A refusal here leaves outLength and the buffer untouched. The capacity is tested even for an
    // invalid date, whose text is short.
    if (formatIndex < 0 || formatIndex >= kFormCount || capacity < kFormatCapacity)
        return false;
    UnitWriter out(buffer, capacity);
    // This test comes first so that FormFields never has to take a time value of NaN apart.
    if (!isValid()) {
        static constexpr char kInvalid[] = "Invalid Date";
        out.put(kInvalid, sizeof(kInvalid) - 1);
    } else {
        const FormPattern& form = kForms[formatIndex];
        FormFields fields(m_time, DateForm(formatIndex) == DateForm::UTCString);
        FormatArg args[10];
        // All ten entries are copied for each form. A shorter form's unused entries are zero,
        // which is Field::Weekday, so the lookup stays in range and the pattern never reaches
        // them.
        for (int i = 0; i < 10; ++i)
            args[i] = fields[form.fields[i]];
        expandPattern(form.pattern, args, out);
    }
    outLength = out.length();
    return !out.overflowed();
}

} // namespace qorex
