#pragma once
// The application's information property list: an XML property list read
// by a small reader of its own. Values are strings, integers, reals,
// booleans, dates (kept as their text), data (kept decoded), arrays and
// dictionaries (keys in file order; a repeated key keeps its last value).
// A binary property list is refused with its own message.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct PropertyEntry;

struct PropertyValue {
    enum class Kind : uint8_t { String, Integer, Real, Boolean, Date, Data, Array, Dictionary };

    Kind kind = Kind::String;
    std::string text;        // String, Date, Data (decoded bytes)
    int64_t integer = 0;
    double real = 0;
    bool boolean = false;
    std::vector<PropertyValue> items;                 // Array
    std::vector<PropertyEntry> entries;          // Dictionary, in file order

    // The dictionary entry under 'key', or null.
    const PropertyValue* find(std::string_view key) const;
};

struct PropertyEntry {
    std::string key;
    PropertyValue value;
};

struct PropertyListError {
    int line = 0;           // 1-based; 0 when the whole input is refused
    std::string message;
};

// "line N: message" (no line part for a refusal of the whole input): what
// the shell prints after the Info.plist's path for a bad one.
std::string describePropertyListError(const PropertyListError& error);

// The top-level value of 'bytes'; false with 'error' set when the text is
// not a well-formed XML property list.
bool parsePropertyList(std::string_view bytes, PropertyValue& out, PropertyListError& error);

} // namespace shell
