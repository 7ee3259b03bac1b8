#include "vm/exec/marshal/ValueBox.h"

#include "vm/core/oxmcore/OxmCore.h"

#include <cmath>

namespace qorex {

Atom ValueBox::boxDouble(double value)
{
    // The range test comes first: a cast of an out-of-range double is undefined.
    bool small = value >= double(kIntAtomMin) && value <= double(kIntAtomMax);
    if (small && double(int32_t(value)) == value && !(value == 0 && std::signbit(value))) {
        m_atom = makeIntegerAtom(int32_t(value));
    } else {
        m_value = value;
        m_atom = Atom(reinterpret_cast<uintptr_t>(&m_value)) | AtomTag::kDouble;
    }
    return m_atom;
}

Atom ValueBox::take(OxmCore* core) const
{
    if (isDoubleAtom(m_atom) && atomPointer<const double>(m_atom) == &m_value)
        return core->doubleToAtom(m_value);
    return m_atom;
}

} // namespace qorex
