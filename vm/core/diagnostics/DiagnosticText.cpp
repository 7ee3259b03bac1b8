#include "vm/core/diagnostics/DiagnosticText.h"

#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

namespace {

void printTypeName(ValuePrinter& out, const Traits* type)
{
    if (!type) {
        out.writeCString("(null)");
        return;
    }
    Namespace* ns = type->ns();
    if (ns && ns->uri() && ns->uri()->length() > 0)
        out.writeString(ns->uri()).writeChar('.');
    if (type->name())
        out.writeString(type->name());
    else
        out.writeCString("(null)");
}

template<class Print>
String* printed(OxmCore* core, Print print)
{
    StringBuffer buffer(core);
    print(buffer);
    return buffer.toString();
}

} // namespace

void printTraits(ValuePrinter& out, const Traits* type)
{
    if (!type) {
        out.writeChar('*');
        return;
    }
    if (type->kind() == TraitsKind::Class) {
        out.writeCString("class ");
        printTypeName(out, type->instanceTraits());
        return;
    }
    printTypeName(out, type);
}

void printMethodName(ValuePrinter& out, const MethodInfo* method)
{
    if (!method || !method->pool() || method->methodId() < 0)
        return;
    if (String* name = method->pool()->methodDebugName(uint32_t(method->methodId())))
        out.writeString(name);
}

String* formatTraits(OxmCore* core, const Traits* type)
{
    return printed(core, [&](ValuePrinter& out) { printTraits(out, type); });
}

String* formatMethodName(OxmCore* core, const MethodInfo* method)
{
    return method ? printed(core, [&](ValuePrinter& out) { printMethodName(out, method); }) : CoreStrings::of(core).emptyString();
}

String* formatMultiname(OxmCore* core, const Multiname* name)
{
    return name ? printed(core, [&](ValuePrinter& out) { name->print(out); }) : CoreStrings::of(core).emptyString();
}

String* formatAtom(OxmCore* core, Atom value)
{
    return printed(core, [&](ValuePrinter& out) { out.writeAtom(value); });
}

} // namespace qorex
