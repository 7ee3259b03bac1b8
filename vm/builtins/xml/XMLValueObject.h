#pragma once
// The common base of XML and XMLList values: every property operation by
// atom or multiname becomes an index operation (the index virtuals of
// script objects) for a canonical index name, else an operation on the
// E4X form of the name.

#include "vm/core/objects/NamePropertyOverrides.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex {

// The members XML and XMLList each define, written once: in the class body
// under 'public:', the virtual operations of script objects...
#define QX_XML_VALUE_OPERATIONS \
    uint64_t bytesUsed() const override; \
    Atom getDescendants(const Multiname& name) override; \
    Atom callProperty(const Multiname& name, int32_t argc, Atom* argv) override; \
    Atom getUintProperty(uint32_t index) override; \
    void setUintProperty(uint32_t index, Atom value) override; \
    bool delUintProperty(uint32_t index) override; \
    bool hasUintProperty(uint32_t index) override; \
    String* toString() override; \
    Atom nextName(int32_t index) override; \
    Atom nextValue(int32_t index) override; \
    int32_t nextNameIndex(int32_t index) override;
// ...under 'protected:', the E4X name operations of XMLValueObject...
#define QX_XML_NAME_OPERATIONS \
    Atom getXMLName(const Multiname& name) override; \
    void setXMLName(const Multiname& name, Atom value) override; \
    bool deleteXMLName(const Multiname& name) override; \
    bool hasXMLName(const Multiname& name) override;
// ...public, the natives both classes define with one signature...
#define QX_XML_SHARED_NATIVES \
    XMLListObject* attribute(Atom name); \
    XMLListObject* attributes(); \
    XMLListObject* child(Atom name); \
    XMLListObject* children(); \
    XMLListObject* comments(); \
    bool contains(Atom value); \
    XMLListObject* descendants(Atom name); \
    XMLListObject* elements(Atom name); \
    bool hasOwnProperty(Atom name); \
    bool hasComplexContent(); \
    bool hasSimpleContent(); \
    Atom parent(); \
    XMLListObject* processingInstructions(Atom name); \
    bool propertyIsEnumerable(Atom name); \
    XMLListObject* text(); \
    String* toXMLString();
// ...and, public, the natives an XMLList answers through its only item
// (TypeError 1086 naming the method when it has not exactly one).
#define QX_XML_ITEM_NATIVES \
    XMLObject* addNamespace(Atom ns); \
    XMLObject* appendChild(Atom child); \
    int32_t childIndex(); \
    ArrayObject* inScopeNamespaces(); \
    Atom insertChildAfter(Atom child1, Atom child2); \
    Atom insertChildBefore(Atom child1, Atom child2); \
    Atom name(); \
    Atom _namespace(Atom prefix, bool hasPrefix); \
    Atom localName(); \
    ArrayObject* namespaceDeclarations(); \
    String* nodeKind(); \
    XMLObject* prependChild(Atom value); \
    XMLObject* removeNamespace(Atom ns); \
    XMLObject* replace(Atom propertyName, Atom value); \
    XMLObject* setChildren(Atom value); \
    void setLocalName(Atom name); \
    void setName(Atom name); \
    void setNamespace(Atom ns);

class XMLValueObject : public OxmObject {
public:
    using OxmObject::OxmObject;

    QX_NAME_PROPERTY_OVERRIDES

protected:
    virtual Atom getXMLName(const Multiname& name) = 0;
    virtual void setXMLName(const Multiname& name, Atom value) = 0;
    virtual bool deleteXMLName(const Multiname& name) = 0;
    virtual bool hasXMLName(const Multiname& name) = 0;

    // The method named on the prototype chain, undefined when there is none.
    Atom prototypeMethod(const Multiname& name);
    // Calls 'f' with 'receiver' as argv[0]; TypeError 1006 when it is not a function.
    Atom callFunction(Atom f, Atom receiver, int32_t argc, Atom* argv);

private:
    // False for an index name (then in *index); else the E4X name in 'out'.
    bool toName(Atom name, Multiname& out, uint32_t* index);
    bool toName(const Multiname& name, Multiname& out, uint32_t* index);
    template<class Name> Atom getByName(const Name& name);
    template<class Name> void setByName(const Name& name, Atom value);
    template<class Name> bool deleteByName(const Name& name);
    template<class Name> bool hasByName(const Name& name);
};

} // namespace qorex
