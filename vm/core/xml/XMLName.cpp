#include "vm/core/xml/XMLName.h"

#include "vm/core/xml/XMLCharClasses.h"

namespace qorex {

bool isXMLName(std::u16string_view name)
{
    using namespace XMLCharClasses;
    if (name.empty())
        return false;
    if (name[0] != u'_' && !isLetter(name[0]))
        return false;
    for (char16_t unit : name.substr(1)) {
        bool allowed = isLetter(unit) || isDigit(unit) || unit == u'-' || unit == u'.' || unit == u'_'
            || isCombiningChar(unit) || isExtender(unit);
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace qorex
