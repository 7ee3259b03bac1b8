/*
 * Turns script values into XMLList objects, both when XMLList is called as a function and when it
 * is constructed. Both routes end in one conversion, which passes a list through, wraps an XML
 * value, or parses anything else as markup text under a temporary wrapper element. Construction
 * steps in beforehand for a list argument, because the conversion alone would hand the same object
 * back.
 */
#include "vm/builtins/xml/XMLClassObjects.h"
#include "vm/builtins/xml/XMLListClass.h"

#include "vm/builtins/e4x/E4XValueParsing.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/builtins/xml/XMLClass.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLNames.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/builtins/xml/XMLValues.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

XMLListClass::XMLListClass(DispatchTable* cvtable) : ClassClosure(cvtable, &ClassClosure::corruptCreateInstance) { }

XMLListClass::XMLListClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
    : ClassClosure(cvtable, createInstance)
{
}

XMLListClass* XMLListClass::create(DispatchTable* cvtable, ClassClosure* objectClass)
{
    return makeXMLClassObject<XMLListClass>(cvtable, objectClass);
}

XMLListClass* XMLListClass::of(Toplevel* toplevel)
{
    return static_cast<XMLListClass*>(toplevel->getBuiltinClass(BuiltinClassId::XMLList));
}

XMLListObject* XMLListClass::toXMLList(Atom value)
{
    OxmCore* c = core();
    refuseNullOrUndefined(c, value);
    if (XMLListObject* list = XMLListObject::fromAtom(value))
        return list;
    // An XML value: a list of that one item, targeting its parent.
    if (XMLObject* x = XMLObject::fromAtom(value)) {
        Multiname name;
        bool named = x->node()->fetchName(name, x->publicNamespace());
        XMLObject* parent = x->parentObject();
        // The list targets the item's parent and name, so it looks like the result of reading that
        // name from the parent. A root item gives a null target.
        XMLListObject* list = XMLListObject::create(this, parent ? parent->atom() : kNullObjectAtom, named ? &name : nullptr);
        list->append(value);
        return list;
    }
    // Anything else is parsed as the text of a list of elements.
    Namespace* dxns = c->namespaces().defaultXmlNamespace();
    // Parsing alone needs the default namespace; XML and XMLList values convert without one.
    if (!dxns)
        c->errors().throwErrorV(BuiltinClassId::TypeError, kNoDefaultNamespace);
    XMLClass* xmlClass = XMLClass::of(toplevel());
    ElementE4XNode* wrapper = parseE4XListWrapper(c, c->atomToString(value), xmlClass->parseOptions(dxns));
    uint32_t n = wrapper->childCount();
    XMLListObject* list = XMLListObject::create(this, kNullObjectAtom, nullptr, n);
    Namespace* publicNamespace = currentPublicNamespace(c);
    for (uint32_t i = 0; i < n; ++i) {
        E4XNode* child = wrapper->childAt(i);
        // The wrapper served parsing only. With the parent cleared each node is a root, and
        // parent() on the list gives undefined instead of exposing the wrapper.
        child->setParent(nullptr);
        child->addInScopeNamespace(c, dxns, publicNamespace);
        list->appendNode(child);
    }
    return list;
}

Atom XMLListClass::call(int32_t argc, Atom* argv)
{
    // Arguments start at argv[1], so with argc 1 the sole argument is argv[1].
    if (argc == 0 || isNullOrUndefinedAtom(argv[1]))
        return toXMLList(core()->strings().emptyString()->toAtom())->atom();
    return toXMLList(argv[1])->atom();
}

Atom XMLListClass::construct(int32_t argc, Atom* argv)
{
    if (argc > 0) {
        if (XMLListObject* other = XMLListObject::fromAtom(argv[1])) {
            // The item slots are copied, so adding or removing items in one list leaves the
            // other's count alone, while both refer to the same nodes.
            XMLListObject* list = XMLListObject::create(this, kNullObjectAtom, nullptr, other->count());
            list->append(other->atom());
            return list->atom();
        }
    }
    return call(argc, argv);
}

} // namespace qorex
