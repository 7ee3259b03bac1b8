/*
 * Gives the XML tests a fixture in which the native XML, XMLList and QName classes can be made,
 * and ties them to the core and the toplevel. The base setup has to run first, because the traits,
 * the toplevel and the core it provides are then marked and passed to the hooks and the support
 * object. The helpers go through the classes of that toplevel: text becomes a string atom, the
 * class turns it into a value, and text() or items() reads it back as UTF-8. Settings such as the
 * one made by flat() belong to the XML class, so they affect later writing of any value in the
 * same test.
 */
#pragma once
// A toplevel whose XML, XMLList, QName and Array classes are the native
// ones, with helpers that make XML values from text and read them back.

#include "tests/vm/builtins/e4x/E4XTestSupport.h"
#include "tests/vm/core/toplevel/MiniToplevel.h"
#include "vm/builtins/e4x/E4XNode.h"
#include "vm/builtins/xml/QNameClass.h"
#include "vm/builtins/xml/QNameObject.h"
#include "vm/builtins/xml/XMLClass.h"
#include "vm/builtins/xml/XMLEnvironmentHooks.h"
#include "vm/builtins/xml/XMLListClass.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/builtins/xml/XMLToplevelSupport.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

#include <memory>
#include <string>

namespace qorex::test {

// Tests derive from this and call its SetUp before their own. The fixture owns the hooks and the
// support object, while the core and the toplevel are given plain pointers to them.
class XMLTest : public MiniToplevelTest {
protected:
    void SetUp() override
    {
        MiniToplevelTest::SetUp();
        // The types are set on the instance traits before any test creates a value. Array and
        // Function are marked here too, although makeNativeClass doesn't make them.
        instanceTraitsOf(BuiltinClassId::XML)->setBuiltinType(BuiltinType::XML);
        instanceTraitsOf(BuiltinClassId::XMLList)->setBuiltinType(BuiltinType::XMLList);
        instanceTraitsOf(BuiltinClassId::QName)->setBuiltinType(BuiltinType::QName);
        instanceTraitsOf(BuiltinClassId::Array)->setBuiltinType(BuiltinType::Array);
        instanceTraitsOf(BuiltinClassId::Function)->setBuiltinType(BuiltinType::Function);
        // The hooks get their core and toplevel before they are installed, so the core never has
        // hooks that are half filled in.
        m_xmlHooks.setCore(core());
        m_xmlHooks.setDefaultToplevel(m_toplevel);
        core()->setHooks(&m_xmlHooks);
        // unique_ptr keeps ownership here; the toplevel receives the bare pointer, so the object
        // must not be replaced while the toplevel is in use.
        m_xmlSupport = std::make_unique<XMLToplevelSupport>(m_toplevel);
        m_toplevel->setXmlSupport(m_xmlSupport.get());
    }

    // Gives the sizes of the class object and of its instances. The ids must agree with the cases
    // of makeNativeClass: a new native class needs an entry in both.
    void addNativeClasses(std::vector<NativeClassEntry>& classes) override
    {
        classes.push_back(nativeClassEntry(BuiltinClassId::XML, sizeof(XMLClass), sizeof(XMLObject)));
        classes.push_back(nativeClassEntry(BuiltinClassId::XMLList, sizeof(XMLListClass), sizeof(XMLListObject)));
        classes.push_back(nativeClassEntry(BuiltinClassId::QName, sizeof(QNameClass), sizeof(QNameObject)));
    }

    ClassClosure* makeNativeClass(int32_t id, DispatchTable* cvtable, ClassClosure* objectClass) override
    {
        switch (BuiltinClassId(id)) {
        case BuiltinClassId::XML: return XMLClass::create(cvtable, objectClass);
        case BuiltinClassId::XMLList: return XMLListClass::create(cvtable, objectClass);
        case BuiltinClassId::QName: return QNameClass::create(cvtable, objectClass);
        // Null says that this fixture has no native class for the id.
        default: return nullptr;
        }
    }

    XMLClass* xmlClass() { return XMLClass::of(m_toplevel); }
    XMLListClass* listClass() { return XMLListClass::of(m_toplevel); }
    QNameClass* qnameClass() { return QNameClass::of(m_toplevel); }

    Atom str(const char* text) { return core()->strings().newStringUTF8(text)->toAtom(); }
    // Equal texts share one interned string, while str() makes a new one. XMLObjectTest's get()
    // and put() pass names made here.
    Atom interned(const char* text) { return core()->strings().internStringUTF8(text)->toAtom(); }
    // Text without markup is accepted as well: xml("one") gives a text node, xml("<a/>") an
    // element.
    XMLObject* xml(const char* text) { return xmlClass()->toXML(str(text)); }
    XMLListObject* list(const char* text) { return listClass()->toXMLList(str(text)); }
    // The Atom form uses the core's string conversion, while the two pointer forms write markup.
    // Those also take null, giving "<null>", so a failed cast shows up as a readable mismatch.
    std::string text(Atom value) { return utf8Of(core()->atomToString(value)); }
    std::string text(XMLObject* x) { return x ? utf8Of(x->toXMLString()) : "<null>"; }
    std::string text(XMLListObject* l) { return l ? utf8Of(l->toXMLString()) : "<null>"; }
    // The items' XML text joined by '|'.
    std::string items(XMLListObject* l)
    {
        std::string out;
        // The bar goes before each item but the first: two items give "<a/>|<b/>", an empty list
        // gives "". The list itself must not be null.
        for (uint32_t i = 0; i < l->count(); ++i)
            out += (i ? "|" : "") + text(l->_getAt(i));
        return out;
    }
    // One-line writing, for compact expectations.
    void flat() { xmlClass()->set_prettyPrinting(false); }

    XMLEnvironmentHooks m_xmlHooks;
    std::unique_ptr<XMLToplevelSupport> m_xmlSupport;
};

} // namespace qorex::test
