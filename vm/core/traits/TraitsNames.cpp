// Printed, full and verbose names of a type.

#include "vm/core/traits/Traits.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"

namespace qorex {

using KKgc::GC;

void Traits::print(ValuePrinter& printer) const
{
    if (m_name) {
        printQualifiedName(printer, m_ns, m_name);
        return;
    }
    printer.writeCString("Traits@").writeHexAddress(reinterpret_cast<uintptr_t>(this));
}

String* Traits::printedName() const
{
    StringBuffer text(core());
    print(text);
    return text.toString();
}

String* Traits::fullName()
{
    if (m_fullName)
        return m_fullName;
    OxmCore* c = core();
    String* name = m_name;
    if (name && name->length() > 0 && name->codeUnitAt(name->length() - 1) == u'$')
        name = c->internSubstring(name, 0, name->length() - 1);
    StringBuffer text(c);
    if (name)
        printQualifiedName(text, m_ns, name);
    else
        print(text);
    GC::writeBarrierRC(m_pool->gc(), this, &m_fullName, c->internString(text.toString()));
    return m_fullName;
}

void Traits::format(ValuePrinter& printer) const
{
    if (m_ns && !m_ns->isPublic() && m_ns->uri())
        printer.writeString(m_ns->uri()).writeCString("::");
    printer.writeString(m_name).writeCString(", type:").writeCString(traitsKindName(m_kind)).writeCString(",domain:");
    if (m_pool->hasNatives())
        printer.writeCString("builtin");
    else
        printer.writeChar('@').writeHex32(uint32_t(reinterpret_cast<uintptr_t>(m_pool->domain())));
}

} // namespace qorex
