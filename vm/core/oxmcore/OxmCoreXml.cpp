// XML text of the core: forwards to vm/core/xml.

#include "vm/core/oxmcore/OxmCore.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/xml/XMLName.h"
#include "vm/core/xml/XMLTextEscaping.h"

#include <string>

namespace qorex {

bool OxmCore::isXMLName(Atom value)
{
    // Tested before the conversion, because the texts "null" and "undefined" would themselves pass
    // as XML names.
    if (isNullOrUndefinedAtom(value))
        return false;
    StringUtf16Copy units(atomToString(value));
    // The qualifier is needed: inside the class a bare isXMLName finds this member, not the free
    // function on text.
    return qorex::isXMLName(std::u16string_view(units.data(), size_t(units.length())));
}

String* OxmCore::toXMLString(Atom value)
{
    if (isNullAtom(value))
        return m_constants->null;
    if (value == kUndefinedAtom)
        return m_constants->undefined;
    // XML objects supply their own markup through the hooks. A null answer means the value is not
    // theirs, and it goes on as ordinary text.
    if (isObjectAtom(value) && m_hooks) {
        if (String* xml = m_hooks->xmlToXMLString(value))
            return xml;
    }
    // The text of booleans and numbers holds no markup characters, so it skips the escaping and
    // trimming below.
    if (isBooleanAtom(value) || isNumberAtom(value))
        return atomToString(value);
    return escapeElementValue(atomToString(value), true);
}

String* OxmCore::escapeElementValue(String* s, bool trim)
{
    std::u16string out;
    appendEscapedText(out, s, trim);
    return strings().newStringUTF16(out.data(), int32_t(out.size()));
}

String* OxmCore::escapeAttributeValue(Atom value)
{
    std::u16string out;
    appendEscapedAttributeValue(out, atomToString(value));
    return strings().newStringUTF16(out.data(), int32_t(out.size()));
}

} // namespace qorex
