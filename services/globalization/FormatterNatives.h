#pragma once
// The native halves of zolvo.globalization's formatters and parse results:
// DateTimeFormatter over a date format record, NumberFormatter and
// CurrencyFormatter over a number format record (numbers or currency
// amounts), and the two result classes their parse methods make.
//
// Style, name style and context arguments are matched by identity with the
// player core's interned constants, as the other globalization classes do.
// Texts come from the layer through fixed first buffers that grow to the
// size the layer asks for.

#include "services/globalization/GlobalizationNatives.h"

#include <cstdint>
#include <string>

namespace services::globalization {

struct LocaleDateFormat;
struct LocaleNumberFormat;

class DateTimeFormatterObject final : public GlobalizationServiceObject {
public:
    using GlobalizationServiceObject::GlobalizationServiceObject;
    ~DateTimeFormatterObject() override;

    void ctor(qorex::String* requestedLocaleIDName, qorex::String* dateStyle, qorex::String* timeStyle);

    // ---- Natives ----
    void setDateTimeStyles(qorex::String* dateStyle, qorex::String* timeStyle);
    qorex::String* getDateStyle();
    qorex::String* getTimeStyle();
    void setDateTimePattern(qorex::String* pattern);
    qorex::String* getDateTimePattern();
    qorex::String* formatImplementation(qorex::OxmObject* dateTime, bool utc);
    qorex::OxmObject* getMonthNames(qorex::String* nameStyle, qorex::String* context);
    qorex::OxmObject* getWeekdayNames(qorex::String* nameStyle, qorex::String* context);
    int32_t getFirstWeekday();
    qorex::String* get_requestedLocaleIDName();
    qorex::String* get_actualLocaleIDName();

private:
    // The style code of a DateTimeStyle constant; ArgumentError 2008 for
    // anything else.
    int32_t styleCode(qorex::String* style);
    qorex::String* styleName(int32_t code, const char* getter);
    qorex::OxmObject* names(qorex::String* nameStyle, qorex::String* context, bool months);
    LocaleDateFormat* m_format = nullptr;
};

class NumberParseResultObject final : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;

    void ctor(double value, int32_t startIndex, int32_t endIndex);

    // ---- Natives ----
    double get_value() { return m_value; }
    int32_t get_startIndex() { return m_startIndex; }
    int32_t get_endIndex() { return m_endIndex; }

private:
    double m_value = 0;
    int32_t m_startIndex = 0;
    int32_t m_endIndex = 0;
};

class CurrencyParseResultObject final : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;

    // TypeError 2007 ("symbol") for null.
    void ctor(double value, qorex::String* symbol);

    // ---- Natives ----
    double get_value() { return m_value; }
    // A new String each time.
    qorex::String* get_currencyString();

private:
    double m_value = 0;
    std::u16string m_currency;
};

// What NumberFormatter and CurrencyFormatter share: the properties over
// the record's attributes and symbols, formatting into growing buffers.
class NumberFormatServiceObject : public GlobalizationServiceObject {
public:
    using GlobalizationServiceObject::GlobalizationServiceObject;
    ~NumberFormatServiceObject() override;

    // ---- Natives ----
    int32_t get_fractionalDigits() { return attribute(0); }
    void set_fractionalDigits(int32_t value) { setAttribute(0, value); }
    bool get_useGrouping() { return attribute(1) != 0; }
    void set_useGrouping(bool value) { setAttribute(1, value); }
    qorex::String* get_groupingPattern();
    void set_groupingPattern(qorex::String* value);
    uint32_t get_digitsType() { return uint32_t(attribute(2)); }
    void set_digitsType(uint32_t value) { setAttribute(2, int32_t(value)); }
    qorex::String* get_decimalSeparator();
    void set_decimalSeparator(qorex::String* value);
    qorex::String* get_groupingSeparator();
    void set_groupingSeparator(qorex::String* value);
    qorex::String* get_negativeSymbol();
    void set_negativeSymbol(qorex::String* value);
    bool get_leadingZero() { return attribute(3) != 0; }
    void set_leadingZero(bool value) { setAttribute(3, value); }
    bool get_trailingZeros() { return attribute(4) != 0; }
    void set_trailingZeros(bool value) { setAttribute(4, value); }
    qorex::String* get_requestedLocaleIDName();
    qorex::String* get_actualLocaleIDName();

protected:
    // Opens the record of 'kind' (1 numbers, 2 currency).
    void open(qorex::String* requestedLocaleIDName, int32_t kind);
    int32_t attribute(int32_t index);
    void setAttribute(int32_t index, int32_t value);
    // A symbol (-1: the grouping pattern) through a 32-unit buffer.
    qorex::String* symbol(int32_t index);
    void setSymbol(int32_t index, qorex::String* value);
    // The text of a value (integers exactly); 'method' names the 1067 of a
    // failed allocation, none for the MemoryError of the integer forms.
    qorex::String* formatValue(double value, bool integer, int64_t integerValue, int32_t symbolMode, const char* method);
    int32_t decimalIndex() const;
    int32_t groupingIndex() const;

    LocaleNumberFormat* m_format = nullptr;
};

class NumberFormatterObject final : public NumberFormatServiceObject {
public:
    using NumberFormatServiceObject::NumberFormatServiceObject;

    void ctor(qorex::String* requestedLocaleIDName);

    // ---- Natives ----
    uint32_t get_negativeNumberFormat() { return uint32_t(attribute(5)); }
    void set_negativeNumberFormat(uint32_t value) { setAttribute(5, int32_t(value)); }
    qorex::String* formatInt(int32_t value);
    qorex::String* formatUint(uint32_t value);
    qorex::String* formatNumber(double value);
    NumberParseResultObject* parse(qorex::String* parseString);
    double parseNumber(qorex::String* parseString);
};

class CurrencyFormatterObject final : public NumberFormatServiceObject {
public:
    using NumberFormatServiceObject::NumberFormatServiceObject;

    void ctor(qorex::String* requestedLocaleIDName);

    // ---- Natives ----
    uint32_t get_negativeCurrencyFormat() { return uint32_t(attribute(6)); }
    void set_negativeCurrencyFormat(uint32_t value) { setAttribute(6, int32_t(value)); }
    uint32_t get_positiveCurrencyFormat() { return uint32_t(attribute(7)); }
    void set_positiveCurrencyFormat(uint32_t value) { setAttribute(7, int32_t(value)); }
    qorex::String* get_currencyISOCode() { return symbol(3); }
    qorex::String* get_currencySymbol() { return symbol(4); }
    void setCurrency(qorex::String* currencyISOCode, qorex::String* currencySymbol);
    qorex::String* formatImplementation(double value, bool withCurrencySymbol);
    bool formattingWithCurrencySymbolIsSafe(qorex::String* requestedISOCode);
    CurrencyParseResultObject* parse(qorex::String* inputString);
};

} // namespace services::globalization

namespace qorex {

using services::globalization::CurrencyFormatterObject;
using services::globalization::CurrencyParseResultObject;
using services::globalization::DateTimeFormatterObject;
using services::globalization::NumberFormatterObject;
using services::globalization::NumberParseResultObject;

class DateTimeFormatterClass final : public ClassClosure {
public:
    explicit DateTimeFormatterClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    DateTimeFormatterClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    OxmObject* getAvailableLocaleIDNames();
};

class NumberFormatterClass final : public ClassClosure {
public:
    explicit NumberFormatterClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    NumberFormatterClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    OxmObject* getAvailableLocaleIDNames();
};

class CurrencyFormatterClass final : public ClassClosure {
public:
    explicit CurrencyFormatterClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    CurrencyFormatterClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    OxmObject* getAvailableLocaleIDNames();
};

} // namespace qorex
