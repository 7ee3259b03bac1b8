#pragma once
// The class object of String and the natives of string values (a String*
// receiver, not an object: StringValue only holds them). The pattern
// natives hand a RegExp pattern to RegExp's operations; any other pattern
// is made a RegExp from its text (_match, _search) or used as plain text
// (_replace, _split).

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class ArrayObject;
class String;

class StringClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    // The empty string without an argument, else ToString of the first.
    Atom construct(int32_t argc, Atom* argv) override;
    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }

    // ---- Static natives; a null 's' is the text "null". ----
    // One code unit per argument: the low 16 bits of its ToInt32.
    String* fromCharCode(ArrayObject* charCodes);
    // A non-RegExp pattern becomes a RegExp of its text with no flags.
    ArrayObject* _match(String* s, Atom pattern);
    // A Function replacement is called; any other is ToString'd. A
    // non-RegExp pattern replaces its first occurrence only, literally.
    String* _replace(String* s, Atom pattern, Atom replacement);
    int32_t _search(String* s, Atom pattern);
    // Limit 0: empty; an empty s: [s]; 4294967295: no limit.
    ArrayObject* _split(String* s, Atom delimiter, uint32_t limit);
};

struct StringValue {
    static int32_t get_length(String* self);
    // A null 's' searches the text "null".
    static int32_t indexOf(String* self, String* s, double i);
    static int32_t lastIndexOf(String* self, String* s, double i);
    static String* charAt(String* self, double i);
    static double charCodeAt(String* self, double i);
    static int32_t localeCompare(String* self, Atom other);
    static String* slice(String* self, double start, double end);
    static String* substring(String* self, double start, double end);
    static String* substr(String* self, double start, double length);
    static String* toLowerCase(String* self);
    static String* toUpperCase(String* self);
    static int32_t _indexOf(String* self, String* s, int32_t i);
    static int32_t _lastIndexOf(String* self, String* s, int32_t i);
    static String* _slice(String* self, int32_t start, int32_t end);
    static String* _substring(String* self, int32_t start, int32_t end);
    static String* _substr(String* self, int32_t start, int32_t length);
};

} // namespace qorex
