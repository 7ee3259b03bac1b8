/*
 * Escapes five markup characters in two passes: the first looks for a character that needs an
 * entity, and the second builds a new string only if one was found.
 */
#include "vm/builtins/legacyxml/XMLPullParser.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/xml/XMLTextEscaping.h"
#include "vm/core/strings/String.h"

#include <string>

namespace qorex {

namespace {

const char* entityFor(char16_t unit)
{
    switch (unit) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
    }
}

} // namespace

String* escapeXML(OxmCore* core, String* text)
{
    if (!text)
        return CoreStrings::of(core).emptyString();
    int32_t length = text->length();
    int32_t first = 0;
    while (first < length && !entityFor(text->codeUnitAt(first)))
        ++first;
    // Nothing to escape, empty text included: the same String is returned without a copy.
    if (first == length)
        return text;
    std::u16string out;
    // Room for half as much again is only a first guess: "a<b" reserves 4 units, but "a&lt;b"
    // takes 6 and the buffer grows.
    out.reserve(size_t(length) + size_t(length) / 2);
    for (int32_t i = 0; i < length; ++i) {
        char16_t unit = text->codeUnitAt(i);
        if (const char* entity = entityFor(unit))
            appendAscii(out, entity);
        else
            out.push_back(unit);
    }
    return CoreStrings::of(core).newStringUTF16(out.data(), int32_t(out.size()));
}

} // namespace qorex
