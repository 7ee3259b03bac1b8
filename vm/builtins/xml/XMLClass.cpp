/*
 * Holds the XML settings of a toplevel and converts values to XML objects. call and construct
 * replace a missing, null or undefined argument with the empty string and pass the value to toXML,
 * which returns existing XML as it is and parses the rest. That parse takes its options from the
 * current settings and from the namespaces of the running code.
 */
#include "vm/builtins/xml/XMLClassObjects.h"
#include "vm/builtins/xml/XMLClass.h"

#include "vm/builtins/e4x/E4XNode.h"
#include "vm/builtins/e4x/E4XValueParsing.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLNames.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/builtins/xml/XMLValues.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

XMLClass::XMLClass(DispatchTable* cvtable) : ClassClosure(cvtable, &ClassClosure::corruptCreateInstance) { }

XMLClass::XMLClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

XMLClass* XMLClass::create(DispatchTable* cvtable, ClassClosure* objectClass)
{
    return makeXMLClassObject<XMLClass>(cvtable, objectClass);
}

XMLClass* XMLClass::of(Toplevel* toplevel)
{
    return static_cast<XMLClass*>(toplevel->getBuiltinClass(BuiltinClassId::XML));
}

XMLSettings XMLClass::settings() const
{
    // A copy by value: setters called afterwards do not change options already handed to a parse.
    XMLSettings s;
    s.ignoreComments = flag(kIgnoreComments);
    s.ignoreProcessingInstructions = flag(kIgnoreProcessingInstructions);
    s.ignoreWhitespace = flag(kIgnoreWhitespace);
    s.prettyPrinting = flag(kPrettyPrinting);
    s.prettyIndent = m_prettyIndent;
    return s;
}

E4XParseOptions XMLClass::parseOptions(Namespace* defaultNamespace) const
{
    OxmCore* c = core();
    E4XParseOptions options;
    options.settings = settings();
    options.compatibility = c->currentCompatibilityFlags();
    // The caller's namespace is kept apart from the running code's own default, read on the next
    // line; toXML passes that same default, so there the two agree.
    options.defaultNamespace = defaultNamespace;
    options.codeDefaultNamespace = c->namespaces().defaultXmlNamespace();
    options.publicNamespace = currentPublicNamespace(c);
    return options;
}

XMLObject* XMLClass::newXML(E4XNode* node, Namespace* publicNamespace)
{
    return XMLObject::create(this, node, publicNamespace);
}

XMLObject* XMLClass::toXML(Atom value)
{
    OxmCore* c = core();
    // Throws for null and undefined, so the conversions below see neither. call and construct have
    // replaced both before they get here.
    refuseNullOrUndefined(c, value);
    // An XML object is itself; a list of one is its item.
    if (XMLObject* x = XMLObject::fromAtom(value))
        return x;
    if (XMLListObject* list = XMLListObject::fromAtom(value)) {
        // An empty list fails here just as one of two items does, with the same error.
        if (list->count() != 1)
            c->errors().throwErrorV(BuiltinClassId::TypeError, kMarkupAfterRoot);
        return list->_getAt(0);
    }
    // Anything else is parsed from its text in the default namespace.
    Namespace* dxns = c->namespaces().defaultXmlNamespace();
    // Reached only by values that need parsing, so XML objects and one-item lists convert without
    // a default namespace.
    if (!dxns)
        c->errors().throwErrorV(BuiltinClassId::TypeError, kNoDefaultNamespace);
    String* text = c->atomToString(value);
    E4XNode* node = parseE4XValue(c, text, parseOptions(dxns));
    return newXML(node);
}

Atom XMLClass::call(int32_t argc, Atom* argv)
{
    // argc is tested first, so argv[1] is not read when there is no argument.
    if (argc == 0 || isNullOrUndefinedAtom(argv[1]))
        return toXML(core()->strings().emptyString()->toAtom())->atom();
    return toXML(argv[1])->atom();
}

Atom XMLClass::construct(int32_t argc, Atom* argv)
{
    Atom value = argc == 0 || isNullOrUndefinedAtom(argv[1]) ? core()->strings().emptyString()->toAtom() : argv[1];
    XMLObject* x = toXML(value);
    // Tests the argument and not the result: toXML returned an object the caller already holds, so
    // construct copies it to give a separate tree. Parsed text has just produced a new node and
    // needs no copy.
    if (XMLObject::fromAtom(value) || XMLListObject::fromAtom(value))
        return x->deepCopyObject()->atom();
    return x->atom();
}

} // namespace qorex
