// Printed, full and verbose names of a type.

#include "vm/core/traits/Traits.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/BuiltinType.h"

#include <cstring>

namespace qorex {

using KKgc::GC;

// A type without a name prints its address, so that text differs between runs.
void Traits::print(ValuePrinter& printer) const
{
    if (m_name) {
        printQualifiedName(printer, m_ns, m_name);
        return;
    }
    printer.writeCString("Traits@").writeHexAddress(reinterpret_cast<uintptr_t>(this));
}

// Builds a new string on each call; fullName() is the one that keeps its result.
String* Traits::printedName() const
{
    StringBuffer text(core());
    print(text);
    return text.toString();
}

namespace {

// The name the core shows for the library's own Vector specialisations
// ('name' is the declared one, Vector$int and the others, without a class
// type's "$"), or null for any other type: applied Vector types share the
// builtin type of Vector$object but carry their own names.
String* shownVectorName(OxmCore* core, const Traits* type, const String* name)
{
    // A class type is judged by the type of its instances, because the builtin type tested below
    // is that of the instance.
    const Traits* instance = type->kind() == TraitsKind::Class ? type->instanceTraits() : type;
    if (!instance)
        return nullptr;
    BuiltinClassId declared;
    ConstantString shown;
    switch (instance->builtinType()) {
    case BuiltinType::VectorInt: declared = BuiltinClassId::VectorInt, shown = ConstantString::VectorInt; break;
    case BuiltinType::VectorUInt: declared = BuiltinClassId::VectorUint, shown = ConstantString::VectorUint; break;
    case BuiltinType::VectorDouble: declared = BuiltinClassId::VectorDouble, shown = ConstantString::VectorNumber; break;
    case BuiltinType::VectorObject: declared = BuiltinClassId::VectorObject, shown = ConstantString::VectorAny; break;
    default: return nullptr;
    }
    const char* text = builtinClassName(declared);
    // The builtin type alone is not enough: an applied Vector would match VectorObject here, and
    // its own name must not be replaced by the general one.
    if (!String::equalsLatin1(name, text, int32_t(std::strlen(text))))
        return nullptr;
    return core->strings().constantString(shown);
}

} // namespace

// Computed once and then kept. The steps are ordered: the trailing "$" of a class type goes first,
// so "Foo$" becomes "Foo", because the Vector lookup compares against names without it. The
// namespace is added last, when the text is printed.
String* Traits::fullName()
{
    if (m_fullName)
        return m_fullName;
    OxmCore* c = core();
    String* name = m_name;
    // The length test keeps an empty name from being read at index -1.
    if (name && name->length() > 0 && name->codeUnitAt(name->length() - 1) == u'$')
        name = c->strings().internSubstring(name, 0, name->length() - 1);
    if (String* shown = name ? shownVectorName(c, this, name) : nullptr)
        name = shown;
    StringBuffer text(c);
    if (name)
        printQualifiedName(text, m_ns, name);
    else
        print(text);
    // The string is interned before it is stored, and stored through the counting barrier because
    // the field is a counted reference.
    GC::writeBarrierRC(m_pool->gc(), this, &m_fullName, c->strings().internString(text.toString()));
    return m_fullName;
}

void Traits::format(ValuePrinter& printer) const
{
    // The namespace is shown only when it is not public and has a uri, so a public type prints its
    // bare name.
    if (m_ns && !m_ns->isPublic() && m_ns->uri())
        printer.writeString(m_ns->uri()).writeCString("::");
    printer.writeString(m_name).writeCString(", type:").writeCString(traitsKindName(m_kind)).writeCString(",domain:");
    if (m_pool->hasNatives())
        printer.writeCString("builtin");
    else
        printer.writeChar('@').writeHex32(uint32_t(reinterpret_cast<uintptr_t>(m_pool->domain())));
}

} // namespace qorex
