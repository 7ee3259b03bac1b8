#include "vm/builtins/e4x/E4XToken.h"

namespace qorex {

void E4XToken::clear()
{
    text = nullptr;
    kind = 0;
    empty = false;
    if (attributes.length())
        attributes.clear();
}

bool E4XToken::nextAttribute(uint32_t& index, String*& name, String*& value) const
{
    if (index + 1 >= attributes.length())
        return false;
    name = attributes.get(index);
    value = attributes.get(index + 1);
    index += 2;
    return true;
}

} // namespace qorex
