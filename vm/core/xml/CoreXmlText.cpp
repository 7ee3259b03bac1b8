#include "vm/core/coreservices/CoreXmlText.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/xml/XMLName.h"
#include "vm/core/xml/XMLTextEscaping.h"

#include <string>

namespace qorex {

bool CoreXmlText::isXMLName(Atom value)
{
    if (isNullOrUndefinedAtom(value))
        return false;
    StringUtf16Copy units(m_core.atomToString(value));
    return qorex::isXMLName(std::u16string_view(units.data(), size_t(units.length())));
}

String* CoreXmlText::toXMLString(Atom value)
{
    if (isNullAtom(value))
        return m_core.strings().constants().null;
    if (value == kUndefinedAtom)
        return m_core.strings().constants().undefined;
    if (isObjectAtom(value) && m_core.hasHooks()) {
        if (String* xml = m_core.hooks().xmlToXMLString(value))
            return xml;
    }
    if (isBooleanAtom(value) || isNumberAtom(value))
        return m_core.atomToString(value);
    return escapeElementValue(m_core.atomToString(value), true);
}

String* CoreXmlText::escapeElementValue(String* s, bool trim)
{
    std::u16string out;
    appendEscapedText(out, s, trim);
    return m_core.strings().newStringUTF16(out.data(), int32_t(out.size()));
}

String* CoreXmlText::escapeAttributeValue(Atom value)
{
    std::u16string out;
    appendEscapedAttributeValue(out, m_core.atomToString(value));
    return m_core.strings().newStringUTF16(out.data(), int32_t(out.size()));
}

} // namespace qorex
