/*
 * Formats and parses dates, numbers and currency amounts by passing UTF-16 text between script
 * strings and a locale format record. A formatter's ctor opens its record, the other methods work
 * on it, and the destructor closes it. Most calls leave their outcome in m_status, where a
 * positive value is a failure and zero or less counts as success; script errors are thrown for
 * null arguments, unknown constants, failed construction and some failed allocations. Text lengths
 * from the layer include the terminator, so one is subtracted before a String is made. The parse
 * methods return new result objects built through the player's classes.
 */
#include "services/globalization/FormatterNatives.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/roots/GCRoot.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/CurrencyParseResultIds.h"
#include "scriptblocks/player/ids/NumberParseResultIds.h"
#include "services/globalization/LocaleDateFormat.h"
#include "services/globalization/LocaleNumberFormat.h"
#include "services/globalization/LocaleObject.h"
#include "vm/builtins/date/DateObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace services::globalization {

using qorex::Atom;
using qorex::CoreStrings;
using qorex::OxmObject;
using qorex::String;
using qorex::Toplevel;

namespace {

namespace nf = numberformat;
namespace df = dateformat;
namespace classes = qorex::scriptblocks::player::classes;

constexpr int32_t kNotOneOfTheValues = 2008;
constexpr int32_t kIllegalMethodBody = 1067;
constexpr int32_t kPatternCapacity = 128;
constexpr int32_t kDateTextCapacity = 128;
constexpr int32_t kNameCapacity = 64;
constexpr int32_t kSymbolCapacity = 32;
// Also the size of the stack buffer in readGrowing, so no caller may pass a larger 'first'; the
// callers here pass 128, 128 and 64.
constexpr int32_t kNumberTextCapacity = 1024;
// Start and end index of a number parse that failed.
constexpr int32_t kNoIndex = std::numeric_limits<int32_t>::max();

// The player core's constants the formatters match.
constexpr int32_t kNoneConstant = 221;
constexpr int32_t kFullConstant = 338;
constexpr int32_t kLongConstant = 369;
constexpr int32_t kMediumConstant = 370;
constexpr int32_t kShortConstant = 371;
constexpr int32_t kCustomConstant = 372;
constexpr int32_t kLongAbbreviationConstant = 373;
constexpr int32_t kShortAbbreviationConstant = 374;
constexpr int32_t kStandaloneConstant = 375;
constexpr int32_t kFormatConstant = 376;
constexpr int32_t kNaNConstant = 377;

// Style codes and their constants (code 0 is "custom").
constexpr int32_t kStyleConstants[] = {kCustomConstant, kLongConstant, kShortConstant, kNoneConstant, kMediumConstant};

String* newString16(qorex::OxmCore* core, const char16_t* text, int32_t length)
{
    return CoreStrings::of(core).newStringUTF16(text, length);
}

// Compares pointers, not characters: another String object with the same text does not match.
bool isConstant(qorex::OxmCore* core, String* s, int32_t index) { return s == playerCore(core)->constantString(index); }

// A buffer of the layer's allocator, released at the end of the scope.
struct LayerBuffer {
    char16_t* units = nullptr;
    // Also runs when allocate was never called or failed, and then passes null.
    ~LayerBuffer() { localeFree(units); }
    // Call it once per buffer: a second call would overwrite units and lose the first block. The
    // size is in UTF-16 units, so 100 asks for 200 bytes.
    bool allocate(int64_t size)
    {
        units = static_cast<char16_t*>(localeAlloc(size_t(size) * sizeof(char16_t)));
        return units != nullptr;
    }
};

// Reads a text from the layer into a first buffer of 'first' units; on
// kBufferOverflow asks for the size and reads again into a buffer of that
// size. 'onNoMemory' runs when that buffer cannot be allocated; a size
// that cannot be asked for keeps the first buffer's (empty) text.
template <typename Read, typename NoMemory>
String* readGrowing(qorex::OxmCore* core, int32_t first, LocaleStatus* status, Read read, NoMemory onNoMemory)
{
    char16_t stack[kNumberTextCapacity];
    char16_t* buffer = stack;
    // 'n' counts the terminator: "abc" gives 4.
    int32_t n = read(buffer, first, status);
    LayerBuffer grown;
    if (*status == status::kBufferOverflow) {
        // A null buffer of capacity 0 asks for the size only. This call must also replace the
        // overflow status, because the second read happens only if the status is then zero or
        // less.
        const int32_t size = read(nullptr, 0, status);
        if (*status <= 0 && size > 0) {
            // onNoMemory must not return, since the next line would read into a null buffer.
            if (!grown.allocate(size))
                onNoMemory();
            n = read(grown.units, size, status);
            buffer = grown.units;
        }
    }
    // Failure and empty text look the same to the caller, who has to look at the status to tell
    // them apart.
    if (*status > 0 || n <= 0)
        return newString(core, "");
    return newString16(core, buffer, n - 1);
}

} // namespace

// ---- DateTimeFormatter ----

DateTimeFormatterObject::~DateTimeFormatterObject() { LocaleDateFormat::close(m_format); }

// The position in kStyleConstants is the code: the medium constant is at index 4, so it gives 4.
// The custom constant is accepted too and gives 0. The throw does not return, so no value is
// needed after the loop.
int32_t DateTimeFormatterObject::styleCode(String* style)
{
    for (int32_t code = 0; code < int32_t(std::size(kStyleConstants)); ++code)
        if (isConstant(core(), style, kStyleConstants[code]))
            return code;
    toplevel()->throwArgumentError(kNotOneOfTheValues, newString(core(), "DateTimeFormatterStyle"));
}

// The reverse of styleCode: code 3 gives the none constant. The range check guards the table
// lookup, and its error carries the getter's name.
String* DateTimeFormatterObject::styleName(int32_t code, const char* getter)
{
    if (code < 0 || code >= int32_t(std::size(kStyleConstants)))
        toplevel()->throwArgumentError(kNotOneOfTheValues, newString(core(), getter));
    m_status = status::kNoError;
    return playerCore(core())->constantString(kStyleConstants[code]);
}

void DateTimeFormatterObject::ctor(String* requestedLocaleIDName, String* dateStyle, String* timeStyle)
{
    Toplevel* top = toplevel();
    if (!requestedLocaleIDName)
        top->throwNullArgumentError("requestedLocaleIDName");
    if (!dateStyle)
        top->throwNullArgumentError("dateStyle");
    if (!timeStyle)
        top->throwNullArgumentError("timeStyle");
    // Both styles are matched before the locale record is requested, so an unknown style throws
    // while there is nothing to release.
    const int32_t date = styleCode(dateStyle);
    const int32_t time = styleCode(timeStyle);
    LocaleObject* requested = requestedRecord(requestedLocaleIDName, "requestedLocaleIDName");
    m_format = requested ? LocaleDateFormat::open(date, time, requested, &m_status) : nullptr;
    // Released whether or not the open succeeded, and before the throw below, which would
    // otherwise leak it.
    LocaleObject::release(requested);
    // m_format stays null on this path, which is why the locale name getters test it before use.
    if (!m_format)
        throwConstructorFailed();
}

void DateTimeFormatterObject::setDateTimeStyles(String* dateStyle, String* timeStyle)
{
    if (!dateStyle)
        toplevel()->throwNullArgumentError("dateStyle");
    if (!timeStyle)
        toplevel()->throwNullArgumentError("timeStyle");
    // Both codes are worked out before the record is touched, so a bad timeStyle does not leave a
    // new dateStyle behind.
    const int32_t date = styleCode(dateStyle);
    const int32_t time = styleCode(timeStyle);
    LocaleDateFormat::setStyles(m_format, date, time, &m_status);
}

String* DateTimeFormatterObject::getDateStyle() { return styleName(m_format->dateStyle, "getDateStyle"); }
String* DateTimeFormatterObject::getTimeStyle() { return styleName(m_format->timeStyle, "getTimeStyle"); }

void DateTimeFormatterObject::setDateTimePattern(String* pattern)
{
    if (!pattern)
        toplevel()->throwNullArgumentError("pattern");
    // The copy supplies the UTF-16 units and has to live until applyPattern returns.
    qorex::StringUtf16Copy text(pattern);
    LocaleDateFormat::applyPattern(m_format, text.data(), text.length(), &m_status);
}

String* DateTimeFormatterObject::getDateTimePattern()
{
    // A pattern of 127 units plus terminator fits the first buffer; a longer one takes the size
    // query and a second read.
    return readGrowing(
        core(), kPatternCapacity, &m_status,
        [&](char16_t* buffer, int32_t capacity, LocaleStatus* s) {
            return LocaleDateFormat::getPattern(m_format, buffer, capacity, s);
        },
        [] { VMPI_signalObjectTooLarge(); });
}

String* DateTimeFormatterObject::formatImplementation(OxmObject* dateTime, bool utc)
{
    if (!dateTime)
        toplevel()->throwNullArgumentError("dateTime");
    // Only null is checked, so the caller must pass a Date object; the cast does not verify it.
    const qorex::Date& date = static_cast<qorex::DateObject*>(dateTime)->date();
    // The offsets below are added to either base, so the local and UTC properties must be declared
    // in the same order.
    const int32_t base = utc ? int32_t(qorex::DateProperty::UTCFullYear) : int32_t(qorex::DateProperty::FullYear);
    auto field = [&](int32_t offset) {
        const double v = date.getDateProperty(base + offset);
        // An invalid date yields NaN, and converting NaN to int is undefined in C++, so 0 is used
        // instead.
        return std::isnan(v) ? 0 : int32_t(v);
    };
    // Script months start at 0 and the layer gets them from 1, so January goes from 0 to 1. Offset
    // 3 is skipped. An invalid date ends up as year 0, month 1, day 0, time 0:00:00.
    const DateFields fields {field(0), field(1) + 1, field(2), field(4), field(5), field(6), utc};
    return readGrowing(
        core(), kDateTextCapacity, &m_status,
        [&](char16_t* buffer, int32_t capacity, LocaleStatus* s) {
            return LocaleDateFormat::format(m_format, fields, buffer, capacity, s);
        },
        [] { VMPI_signalObjectTooLarge(); });
}

// Builds the list for both months and weekdays: validates the two constants, turns them into one
// layer kind, then appends the names one at a time.
OxmObject* DateTimeFormatterObject::names(String* nameStyle, String* context, bool months)
{
    Toplevel* top = toplevel();
    if (!nameStyle)
        top->throwNullArgumentError("nameStyle");
    if (!context)
        top->throwNullArgumentError("context");
    const bool standalone = isConstant(core(), context, kStandaloneConstant);
    const bool full = isConstant(core(), nameStyle, kFullConstant);
    const bool longAbbreviation = isConstant(core(), nameStyle, kLongAbbreviationConstant);
    const bool shortAbbreviation = isConstant(core(), nameStyle, kShortAbbreviationConstant);
    // One error covers both arguments: the context must be standalone or format, and the style one
    // of the three constants.
    if ((!standalone && !isConstant(core(), context, kFormatConstant)) || !(full || longAbbreviation || shortAbbreviation))
        top->throwArgumentError(kNotOneOfTheValues, newString(core(), "invalid style or context"));
    int32_t kind;
    // For months, both abbreviation styles give the short names whatever the context; the context
    // matters only for full names. For weekdays the style alone decides, and the context is just
    // validated.
    if (months)
        kind = !full ? df::kShortMonths : standalone ? df::kStandaloneMonths : df::kMonths;
    else
        kind = full ? df::kWeekdays : longAbbreviation ? df::kShortWeekdays : df::kNarrowStandaloneWeekdays;
    OxmObject* list = newStringVector(top);
    const int32_t count = LocaleDateFormat::countNames(m_format, kind, &m_status);
    // If counting the names failed, the loop does not start and the list comes back empty.
    for (int32_t i = 0; m_status <= 0 && i < count; ++i) {
        String* name = readGrowing(
            core(), kNameCapacity, &m_status,
            [&](char16_t* buffer, int32_t capacity, LocaleStatus* s) {
                return LocaleDateFormat::getName(m_format, kind, i, buffer, capacity, s);
            },
            [] { VMPI_signalObjectTooLarge(); });
        // The failed read returned an empty string; stopping here keeps it out of the list, which
        // still holds the names read before it.
        if (m_status > 0)
            break;
        // Writing at the current length appends, so the vector grows by one each time.
        list->setUintProperty(list->getLengthProperty(), name->toAtom());
    }
    return list;
}

OxmObject* DateTimeFormatterObject::getMonthNames(String* nameStyle, String* context) { return names(nameStyle, context, true); }
OxmObject* DateTimeFormatterObject::getWeekdayNames(String* nameStyle, String* context) { return names(nameStyle, context, false); }

int32_t DateTimeFormatterObject::getFirstWeekday() { return LocaleDateFormat::getFirstWeekday(m_format, &m_status); }

String* DateTimeFormatterObject::get_requestedLocaleIDName()
{
    return nameOf(m_format ? &m_format->locales : nullptr, LocaleServiceLocales::kRequested);
}

String* DateTimeFormatterObject::get_actualLocaleIDName()
{
    return nameOf(m_format ? &m_format->locales : nullptr, LocaleServiceLocales::kActual);
}

// ---- The parse results ----

void NumberParseResultObject::ctor(double value, int32_t startIndex, int32_t endIndex)
{
    m_value = value;
    m_startIndex = startIndex;
    m_endIndex = endIndex;
}

void CurrencyParseResultObject::ctor(double value, String* symbol)
{
    if (!symbol)
        toplevel()->throwNullArgumentError("symbol");
    // The text is copied into m_currency, so the result keeps no reference to the script String.
    qorex::StringUtf16Copy text(symbol);
    m_value = value;
    m_currency.assign(text.data(), size_t(text.length()));
}

String* CurrencyParseResultObject::get_currencyString()
{
    return newString16(core(), m_currency.data(), int32_t(m_currency.size()));
}

// ---- NumberFormatter and CurrencyFormatter ----

NumberFormatServiceObject::~NumberFormatServiceObject() { LocaleNumberFormat::close(m_format); }

// Shared by both formatter constructors. The requested locale is released before the check, so a
// failed open throws without leaking it.
void NumberFormatServiceObject::open(String* requestedLocaleIDName, int32_t kind)
{
    LocaleObject* requested = requestedRecord(requestedLocaleIDName, "requestedLocaleIDName");
    m_format = requested ? LocaleNumberFormat::open(kind, requested, &m_status) : nullptr;
    LocaleObject::release(requested);
    if (!m_format)
        throwConstructorFailed();
}

// The status goes to a local, so reading a property does not disturb what the last operation left
// in m_status.
int32_t NumberFormatServiceObject::attribute(int32_t index)
{
    LocaleStatus ignored;
    return LocaleNumberFormat::getAttribute(m_format, index, &ignored);
}

void NumberFormatServiceObject::setAttribute(int32_t index, int32_t value)
{
    LocaleNumberFormat::setAttribute(m_format, index, value, &m_status);
}

// Currency records keep separators of their own, so the same script property reads and writes a
// different symbol depending on the record's kind.
int32_t NumberFormatServiceObject::decimalIndex() const
{
    return m_format->kind == nf::kCurrencyKind ? nf::kCurrencyDecimalSeparator : nf::kDecimalSeparator;
}

int32_t NumberFormatServiceObject::groupingIndex() const
{
    return m_format->kind == nf::kCurrencyKind ? nf::kCurrencyGroupingSeparator : nf::kGroupingSeparator;
}

// Works on a local status: an ordinary read leaves m_status alone, and only a failed size query
// copies its status there before throwing.
String* NumberFormatServiceObject::symbol(int32_t index)
{
    auto read = [&](char16_t* buffer, int32_t capacity, LocaleStatus* s) {
        return index < 0 ? LocaleNumberFormat::getGroupingPattern(m_format, buffer, capacity, s)
                         : LocaleNumberFormat::getSymbol(m_format, index, buffer, capacity, s);
    };
    auto fail = [&] {
        toplevel()->throwErrorOfClass(qorex::BuiltinClassId::IllegalOperationError, kIllegalMethodBody,
                                      newString(core(), "getTextAttributeOrSymbol"));
    };
    char16_t first[kSymbolCapacity];
    LocaleStatus s;
    int32_t n = read(first, kSymbolCapacity, &s);
    // Anything but an overflow ends here: a failure gives an empty string, and a success drops the
    // terminator, so "USD" with n = 4 has length 3.
    if (s != status::kBufferOverflow)
        return newString16(core(), first, s > 0 || n <= 0 ? 0 : n - 1);
    const int32_t size = read(nullptr, 0, &s);
    if (s > 0) {
        m_status = s;
        fail();
    }
    LayerBuffer grown;
    if (!grown.allocate(size))
        fail();
    // The status is checked again because this read can fail too, which also gives an empty
    // string.
    n = read(grown.units, size, &s);
    return newString16(core(), grown.units, s > 0 || n <= 0 ? 0 : n - 1);
}

void NumberFormatServiceObject::setSymbol(int32_t index, String* value)
{
    if (!value)
        toplevel()->throwNullArgumentError("value");
    // Unlike symbol, the setter reports through m_status and throws only for null. An empty string
    // is passed on to the layer.
    qorex::StringUtf16Copy text(value);
    if (index < 0)
        LocaleNumberFormat::setGroupingPattern(m_format, text.data(), text.length(), &m_status);
    else
        LocaleNumberFormat::setSymbol(m_format, index, text.data(), text.length(), &m_status);
}

// -1 is not a symbol index; it sends symbol and setSymbol to the grouping pattern calls.
String* NumberFormatServiceObject::get_groupingPattern() { return symbol(-1); }
void NumberFormatServiceObject::set_groupingPattern(String* value) { setSymbol(-1, value); }
String* NumberFormatServiceObject::get_decimalSeparator() { return symbol(decimalIndex()); }
void NumberFormatServiceObject::set_decimalSeparator(String* value) { setSymbol(decimalIndex(), value); }
String* NumberFormatServiceObject::get_groupingSeparator() { return symbol(groupingIndex()); }
void NumberFormatServiceObject::set_groupingSeparator(String* value) { setSymbol(groupingIndex(), value); }
String* NumberFormatServiceObject::get_negativeSymbol() { return symbol(nf::kNegativeSymbol); }
void NumberFormatServiceObject::set_negativeSymbol(String* value) { setSymbol(nf::kNegativeSymbol, value); }

String* NumberFormatServiceObject::get_requestedLocaleIDName()
{
    return nameOf(m_format ? &m_format->locales : nullptr, LocaleServiceLocales::kRequested);
}

String* NumberFormatServiceObject::get_actualLocaleIDName()
{
    return nameOf(m_format ? &m_format->locales : nullptr, LocaleServiceLocales::kActual);
}

// 'integer' selects which of the two values is used; the other is ignored. Callers with an integer
// pass 0 as the double, and the reverse.
String* NumberFormatServiceObject::formatValue(double value, bool integer, int64_t integerValue, int32_t symbolMode,
                                               const char* method)
{
    auto read = [&](char16_t* buffer, int32_t capacity, LocaleStatus* s) {
        return integer ? LocaleNumberFormat::formatInteger(m_format, integerValue, symbolMode, buffer, capacity, s)
                       : LocaleNumberFormat::formatDouble(m_format, value, symbolMode, buffer, capacity, s);
    };
    char16_t first[kNumberTextCapacity];
    // Unlike symbol, this writes straight to m_status, so the script can see how the formatting
    // went.
    int32_t n = read(first, kNumberTextCapacity, &m_status);
    if (m_status != status::kBufferOverflow)
        return newString16(core(), first, m_status > 0 || n <= 0 ? 0 : n - 1);
    const int32_t size = read(nullptr, 0, &m_status);
    if (m_status > 0 || size == 0)
        return newString(core(), "");
    LayerBuffer grown;
    // A negative size must not reach allocate, where the cast to size_t would make it huge.
    // Without a method name either failure is a MemoryError; with one, a negative size signals an
    // object too large and a failed allocation throws error 1067.
    if (size < 0 || !grown.allocate(size)) {
        if (!method)
            toplevel()->throwMemoryError(qorex::kOutOfMemory);
        if (size < 0)
            VMPI_signalObjectTooLarge();
        toplevel()->throwErrorOfClass(qorex::BuiltinClassId::IllegalOperationError, kIllegalMethodBody,
                                      newString(core(), method));
    }
    n = read(grown.units, size, &m_status);
    return newString16(core(), grown.units, m_status > 0 || n <= 0 ? 0 : n - 1);
}

void NumberFormatterObject::ctor(String* requestedLocaleIDName) { open(requestedLocaleIDName, nf::kNumberKind); }

String* NumberFormatterObject::formatInt(int32_t value) { return formatValue(0, true, value, nf::kShowSymbol, nullptr); }
// Widening to int64 keeps the full unsigned range: 4294967295 stays positive, where an int32 would
// turn it into -1.
String* NumberFormatterObject::formatUint(uint32_t value) { return formatValue(0, true, value, nf::kShowSymbol, nullptr); }

String* NumberFormatterObject::formatNumber(double value)
{
    // NaN is answered before the layer is called, so m_status keeps its earlier value.
    if (std::isnan(value))
        return playerCore(core())->constantString(kNaNConstant);
    return formatValue(value, false, 0, nf::kShowSymbol, "NumberFormatterWorker:formatNumber");
}

NumberParseResultObject* NumberFormatterObject::parse(String* parseString)
{
    if (!parseString)
        toplevel()->throwNullArgumentError("parseString");
    qorex::StringUtf16Copy text(parseString);
    // start and end go in as the whole text and come back as the range where the number was found.
    int32_t start = 0;
    int32_t end = text.length();
    LocaleStatus s;
    double value = LocaleNumberFormat::parse(m_format, text.data(), &start, &end, nf::kFindNumber, &s);
    m_status = s;
    // A failed parse still returns a result object, with NaN and kNoIndex for both indices, so
    // callers have to check for NaN or the status.
    if (s > 0) {
        value = std::numeric_limits<double>::quiet_NaN();
        start = kNoIndex;
        end = kNoIndex;
    }
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    qorex::ClassClosure* cls = top->playerClass(classes::NumberParseResult::id);
    if (!cls) {
        m_status = status::kParseError;
        return nullptr;
    }
    // The first slot is the class itself as receiver; it is not counted, so four atoms go with an
    // argument count of 3.
    Atom argv[4] = {cls->atom(), core()->doubleToAtom(value), core()->intToAtom(start),
                    core()->intToAtom(end)};
    // Keeps the atoms, among them a possibly heap-allocated double, visible to the collector while
    // construct allocates the result.
    KKgc::GCRoot hold(core()->gc(), argv, sizeof argv);
    return qorex::atomPointer<NumberParseResultObject>(cls->construct(3, argv));
}

double NumberFormatterObject::parseNumber(String* parseString)
{
    if (!parseString)
        toplevel()->throwNullArgumentError("parseString");
    qorex::StringUtf16Copy text(parseString);
    int32_t start = 0;
    int32_t end = text.length();
    const double value = LocaleNumberFormat::parse(m_format, text.data(), &start, &end, nf::kWholeNumber, &m_status);
    // The number must cover the whole text. If 3 units go in and end comes back as 2, the result
    // is NaN although the layer reported success.
    if (m_status <= 0 && start == 0 && end == text.length())
        return value;
    // Only a success is turned into a parse error; a failure from the layer keeps its own status.
    if (m_status <= 0)
        m_status = status::kParseError;
    return std::numeric_limits<double>::quiet_NaN();
}

void CurrencyFormatterObject::ctor(String* requestedLocaleIDName) { open(requestedLocaleIDName, nf::kCurrencyKind); }

void CurrencyFormatterObject::setCurrency(String* currencyISOCode, String* currencySymbol)
{
    if (!currencyISOCode)
        toplevel()->throwNullArgumentError("currencyISOCode");
    if (!currencySymbol)
        toplevel()->throwNullArgumentError("currencySymbol");
    // The ISO code goes first, and the symbol is set only if the status is exactly kNoError, so a
    // rejected code leaves the old symbol in place. A negative status stops here too.
    setSymbol(nf::kCurrencyISOCode, currencyISOCode);
    if (m_status == status::kNoError)
        setSymbol(nf::kCurrencySymbol, currencySymbol);
}

String* CurrencyFormatterObject::formatImplementation(double value, bool withCurrencySymbol)
{
    if (std::isnan(value))
        return playerCore(core())->constantString(kNaNConstant);
    return formatValue(value, false, 0, withCurrencySymbol ? nf::kShowSymbol : nf::kShowISOCode,
                       "NumberFormatterWorker:formatNumber");
}

bool CurrencyFormatterObject::formattingWithCurrencySymbolIsSafe(String* requestedISOCode)
{
    if (!requestedISOCode)
        toplevel()->throwNullArgumentError("requestedISOCode");
    // Compares the record's own ISO code with the requested one by content, not by identity as the
    // style constants are. The status always ends as no error.
    String* own = get_currencyISOCode();
    m_status = status::kNoError;
    return String::equals(own, requestedISOCode);
}

CurrencyParseResultObject* CurrencyFormatterObject::parse(String* inputString)
{
    if (!inputString)
        toplevel()->throwNullArgumentError("value");
    qorex::StringUtf16Copy text(inputString);
    LayerBuffer currency;
    // Room for the whole input plus a terminator, as the currency text is taken from the input: 6
    // units give a buffer of 7.
    currency.allocate(int64_t(text.length()) + 1);
    // Preset so that a failed allocation skips the parse and is handled as a failed one, giving
    // NaN and an empty symbol instead of a throw.
    LocaleStatus s = status::kMemoryAllocation;
    double value = 0;
    if (currency.units)
        value = LocaleNumberFormat::parseCurrency(m_format, text.data(), text.length(), currency.units,
                                                  text.length() + 1, &s);
    m_status = s;
    const bool ok = s <= 0;
    if (!ok)
        value = std::numeric_limits<double>::quiet_NaN();
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    qorex::ClassClosure* cls = top->playerClass(classes::CurrencyParseResult::id);
    if (!cls) {
        m_status = status::kParseError;
        return nullptr;
    }
    // ok implies that the buffer was allocated, since the preset status remains otherwise. The
    // length is counted up to the terminator because parseCurrency returns the value, not the
    // text's length.
    String* symbol = ok ? newString16(core(), currency.units, int32_t(std::char_traits<char16_t>::length(currency.units)))
                        : newString(core(), "");
    Atom argv[3] = {cls->atom(), core()->doubleToAtom(value), symbol->toAtom()};
    // The root also covers the new symbol string, which must survive until the result's ctor has
    // copied it.
    KKgc::GCRoot hold(core()->gc(), argv, sizeof argv);
    return qorex::atomPointer<CurrencyParseResultObject>(cls->construct(2, argv));
}

} // namespace services::globalization

namespace qorex {

using namespace services::globalization;

// Asked of the class, so no formatter or record has to exist; the enum value tells the shared
// function which formatter's locales are wanted.
OxmObject* DateTimeFormatterClass::getAvailableLocaleIDNames()
{
    return availableLocaleIdNames(toplevel(), AvailableNamesOf::DateTimeFormatter);
}

OxmObject* NumberFormatterClass::getAvailableLocaleIDNames()
{
    return availableLocaleIdNames(toplevel(), AvailableNamesOf::NumberFormatter);
}

OxmObject* CurrencyFormatterClass::getAvailableLocaleIDNames()
{
    return availableLocaleIdNames(toplevel(), AvailableNamesOf::CurrencyFormatter);
}

} // namespace qorex
