// The E4X name conversions of the Toplevel: property names given as atoms
// and multinames of code become the names the XML objects match against.

#include "vm/core/toplevel/Toplevel.h"

#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/XmlSupport.h"

namespace qorex {

namespace {

bool isAsterisk(const String* s) { return s && s->length() == 1 && s->codeUnitAt(0) == '*'; }
bool startsWithAt(const String* s) { return s && s->length() > 0 && s->codeUnitAt(0) == '@'; }

// '@name' on a name that is not yet an attribute becomes the attribute 'name'; '*' the any-name.
void applyNameForms(OxmCore* core, String* text, Multiname& out)
{
    // Only one '@' is removed, and only from a name not yet marked: '@id' becomes attribute 'id',
    // '@*' becomes an attribute with the any-name, and an attribute already named '@id' keeps its
    // text.
    if (!out.isAttribute() && startsWithAt(text)) {
        text = core->strings().internSubstring(text, 1, text->length());
        out.setAttribute(true);
    }
    out.setName(isAsterisk(text) ? nullptr : text);
}

// Compares by content, since separate Namespace objects can carry the same URI and kind.
bool sameUriAndKind(const Namespace* a, const Namespace* b)
{
    return a->kind() == b->kind() && String::equalsNullable(a->uri(), b->uri());
}

} // namespace

void Toplevel::toXMLName(Atom value, Multiname& out)
{
    if (isNullOrUndefinedAtom(value))
        throwTypeError(kUndefinedTerm);
    OxmCore* c = core();
    if (isObjectAtom(value)) {
        if (!m_xmlSupport)
            throwVerifyError(kCorruptData);
        // The name is read into a local first, so 'out' is written only once the value is known to
        // be a QName.
        Multiname qname;
        if (m_xmlSupport->qnameMultiname(value, &qname)) {
            out = qname;
            // A QName keeps its namespace and flags; only '*' is translated here, and a leading
            // '@' is left in place.
            if (isAsterisk(out.name()))
                out.setName(nullptr);
            return;
        }
    }
    // A namespace is used through its URI text; everything else, including objects that are not
    // QNames, through its string form.
    String* text = isNamespaceAtom(value) ? atomPointer<Namespace>(value)->uri() : c->atomToString(value);
    out = Multiname();
    out.setNamespace(c->namespaces().getPublicNamespace(c->currentApiVersion()));
    applyNameForms(c, c->strings().internString(text), out);
}

// 'in' and 'out' must be different objects, because 'out' is reset before 'in' is read. Of the
// flags of 'in', only the attribute and qualified marks carry over.
void Toplevel::resolveXMLName(const Multiname& in, Multiname& out)
{
    OxmCore* c = core();
    out = Multiname();
    out.setFlags(in.flags() & Multiname::kAttribute);
    if (in.isQualified()) {
        out.setFlags(out.flags() | Multiname::kQualified);
        out.setNamespace(in.singleNamespace());
    } else if (int32_t count = in.namespaceCount(); count > 0 && !in.isAnyNamespace()) {
        Namespace* dxns = c->namespaces().defaultXmlNamespace();
        // With no default XML namespace this starts as true, so nothing is appended to the set.
        bool hasDefault = !dxns;
        for (int32_t i = 0; i < count && !hasDefault; ++i)
            hasDefault = in.getNamespace(i) && sameUriAndKind(in.getNamespace(i), dxns);
        if (hasDefault && count == 1) {
            out.setNamespace(in.getNamespace(0));
        } else {
            // A default that is not yet listed goes last: two namespaces without it become a set
            // of three, with the default at index 2.
            NamespaceSet* set = NamespaceSet::create(gc(), count + (hasDefault ? 0 : 1));
            for (int32_t i = 0; i < count; ++i)
                set->setNamespace(gc(), i, in.getNamespace(i));
            if (!hasDefault)
                set->setNamespace(gc(), count, dxns);
            out.setNamespaceSet(set);
        }
    }
    // Must follow the copying of the flags, since the '@' form is applied only when 'out' is not
    // already an attribute.
    applyNameForms(c, in.name(), out);
}

} // namespace qorex
