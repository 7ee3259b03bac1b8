#include "vm/core/xml/XMLTextEscaping.h"

#include "vm/core/xml/XMLWhitespace.h"
#include "vm/core/strings/String.h"

namespace qorex {

namespace {

template<class Escape>
void appendEscaped(std::u16string& out, const String* s, int32_t from, int32_t to, Escape escape)
{
    for (int32_t i = from; i < to; ++i) {
        char16_t u = s->codeUnitAt(i);
        if (const char* entity = escape(u))
            appendAscii(out, entity);
        else
            out.push_back(u);
    }
}

} // namespace

void appendAscii(std::u16string& out, const char* text)
{
    for (; *text; ++text)
        out.push_back(char16_t(uint8_t(*text)));
}

void appendUnits(std::u16string& out, const String* text)
{
    if (!text)
        return;
    int32_t n = text->length();
    if (text->is8Bit())
        out.append(text->chars8(), text->chars8() + n);
    else
        out.append(text->chars16(), size_t(n));
}

void appendEscapedText(std::u16string& out, const String* text, bool trim)
{
    if (!text)
        return;
    int32_t from = 0, to = text->length();
    if (trim)
        trimXMLWhitespace(text, from, to);
    appendEscaped(out, text, from, to, [](char16_t u) -> const char* {
        switch (u) {
        case 0: return "&#x0;";
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        default: return nullptr;
        }
    });
}

void appendEscapedAttributeValue(std::u16string& out, const String* value)
{
    if (!value)
        return;
    appendEscaped(out, value, 0, value->length(), [](char16_t u) -> const char* {
        switch (u) {
        case 0: return "&#x0;";
        case 9: return "&#x9;";
        case 10: return "&#xA;";
        case 13: return "&#xD;";
        case '"': return "&quot;";
        case '&': return "&amp;";
        case '<': return "&lt;";
        default: return nullptr;
        }
    });
}

} // namespace qorex
