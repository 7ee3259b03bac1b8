#include "vm/core/xml/XMLWhitespace.h"

#include "vm/core/strings/String.h"

namespace qorex {

void trimXMLWhitespace(const String* s, int32_t& from, int32_t& to)
{
    while (from < to && isXMLWhitespace(s->codeUnitAt(from)))
        ++from;
    while (to > from && isXMLWhitespace(s->codeUnitAt(to - 1)))
        --to;
}

} // namespace qorex
