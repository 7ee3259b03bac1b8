/*
 * Turns property keys, given as atoms or multinames, into E4X name patterns and tests node names
 * against them. Both atom conversions copy a QName's name and send other values through one string
 * helper, which interns the text or maps "*" to the any-name. The matcher reads the result, with a
 * null name or an any-namespace acting as a wildcard. No state is kept here; the public namespace
 * is looked up from the core when it is needed.
 */
#include "vm/builtins/xml/XMLNames.h"

#include "vm/builtins/xml/QNameObject.h"
#include "vm/builtins/xml/XMLValues.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

namespace {

bool isAsterisk(const String* s) { return s->length() == 1 && s->codeUnitAt(0) == '*'; }

// 'text' as a name in the public namespace, or the any-name in any namespace for "*".
void setStringName(OxmCore* core, String* text, bool attribute, Multiname& out)
{
    // Starts from a fresh name because 'out' may hold earlier namespaces: the "*" branch sets none
    // and relies on the new name matching in any namespace.
    out = Multiname();
    if (isAsterisk(text)) {
        out.setName(nullptr);
    } else {
        out.setName(core->strings().internString(text));
        out.setNamespace(currentPublicNamespace(core));
    }
    out.setAttribute(attribute);
}

} // namespace

bool xmlIndexName(Atom name, uint32_t* index)
{
    if (isIntegerAtom(name)) {
        if (integerAtomValue(name) < 0)
            return false;
        *index = uint32_t(integerAtomValue(name));
        return true;
    }
    return isStringAtom(name) && String::parseIndex(atomPointer<String>(name), *index);
}

bool xmlIndexName(const Multiname& name, uint32_t* index)
{
    // An attribute called "3" stays a name, so the flag is tested before the text is parsed; the
    // any-name has no text to parse.
    return !name.isAttribute() && name.name() && String::parseIndex(name.name(), *index);
}

bool xmlNameMatches(const Multiname& pattern, const Multiname& name)
{
    if (pattern.isAttribute() != name.isAttribute())
        return false;
    if (pattern.name() && !String::equalsNullable(pattern.name(), name.name()))
        return false;
    if (pattern.isAnyNamespace())
        return true;
    // One equal URI among the pattern's namespaces is enough, and only the name's first namespace
    // is compared. Null entries are skipped, and a name without a namespace fails here.
    Namespace* target = name.getNamespace(0);
    for (int32_t i = 0, n = pattern.namespaceCount(); i < n; ++i) {
        Namespace* ns = pattern.getNamespace(i);
        if (ns && target && String::equalsNullable(ns->uri(), target->uri()))
            return true;
    }
    return false;
}

Namespace* currentPublicNamespace(OxmCore* core) { return core->namespaces().getPublicNamespace(core->currentApiVersion()); }

void toXMLName(OxmCore* core, Atom value, Multiname& out)
{
    if (isNullOrUndefinedAtom(value))
        core->errors().throwErrorV(BuiltinClassId::TypeError, kUndefinedTerm);
    if (QNameObject* q = QNameObject::fromAtom(value)) {
        out = q->name();
        return;
    }
    if (isNamespaceAtom(value)) {
        setStringName(core, atomPointer<Namespace>(value)->uri(), false, out);
        return;
    }
    String* text = xmlValueToString(core, value);
    // "@id" becomes the attribute name "id", and "@*" becomes "*" with the flag set, so it selects
    // attributes of any name.
    bool attribute = text->length() > 0 && text->codeUnitAt(0) == '@';
    if (attribute)
        text = String::makeSubstring(core, text, 1, text->length());
    setStringName(core, text, attribute, out);
}

void toAttributeName(OxmCore* core, Atom value, Multiname& out)
{
    if (isNullOrUndefinedAtom(value))
        core->errors().throwErrorV(BuiltinClassId::TypeError, kUndefinedTerm);
    if (QNameObject* q = QNameObject::fromAtom(value)) {
        out = q->name();
        out.setAttribute(true);
        return;
    }
    setStringName(core, isNamespaceAtom(value) ? atomPointer<Namespace>(value)->uri() : xmlValueToString(core, value), true,
                  out);
}

void toXMLNameFromMultiname(OxmCore*, const Multiname& in, Multiname& out)
{
    // The copy keeps the namespaces, so a "*" limited to one namespace stays limited to it.
    out = in;
    if (in.name() && isAsterisk(in.name()))
        out.setName(nullptr);
}

} // namespace qorex
