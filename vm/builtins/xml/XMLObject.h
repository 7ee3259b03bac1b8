#pragma once
// An XML value: a thin script object over one E4X node, with the public
// namespace of the code that made it (what bare node names stand for).
// Several wrappers may share a node; the node is the value's identity.
//
// Property access follows the E4X rules: names are XML names (a child or
// attribute name, the any-name "*"), index 0 is the object itself and any
// other index is absent. Changes send notifications to the functions
// attached to the changed element and its ancestors (XMLNotifications.h).
// Every failure raises a script error; changes made before it stay made.

#include "vm/builtins/xml/XMLValueObject.h"

namespace qorex {

class ArrayObject;
class E4XNode;
class ElementE4XNode;
class Namespace;
class XMLClass;
class XMLListClass;
class XMLListObject;

class XMLObject final : public XMLValueObject {
public:
    // A wrapper of 'node' of the class 'cls'; 'publicNamespace' null: the running code's.
    static XMLObject* create(XMLClass* cls, E4XNode* node, Namespace* publicNamespace = nullptr);
    XMLObject(DispatchTable* vtable, OxmObject* delegate, E4XNode* node, Namespace* publicNamespace);
    // The generated instance factory's form: an empty text node in the running code's public namespace.
    XMLObject(DispatchTable* vtable, OxmObject* delegate);
    ~XMLObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    E4XNode* node() const { return m_node; }
    Namespace* publicNamespace() const { return m_publicNamespace; }
    XMLClass* xmlClass() const;
    XMLListClass* listClass() const;
    // The object of an XML value, else null.
    static XMLObject* fromAtom(Atom value);
    // Another wrapper of 'node' with this object's class and public namespace (null for null).
    XMLObject* wrap(E4XNode* node) const;
    Atom wrapAtom(E4XNode* node) const;

    // ---- Operations used by lists and other subsystems. ----
    // XML values pass (unless the legacy mode takes everything unconverted),
    // other values become toXML of their ToString; under compatibility bit
    // 0x100000 a parented node is detached first.
    Atom prepareChild(Atom value);
    // System.disposeXML: the subtree is unlinked.
    void dispose();
    XMLObject* parentObject() const;
    XMLObject* deepCopyObject() const;
    // The names of this node and XML matching: get, put, delete, has.
    XMLListObject* getName(const Multiname& name);
    void putName(const Multiname& name, Atom value);
    bool deleteName(const Multiname& name);
    bool hasName(const Multiname& name);
    XMLListObject* descendantsOf(const Multiname& name);
    // The E4X [[Insert]] and [[Replace]] of elements (nothing on other kinds);
    // replaceValue answers the replaced node.
    void insertValue(uint32_t index, Atom value);
    E4XNode* replaceValue(uint32_t index, Atom value, Atom pastValue);

    // ---- Virtual operations of script objects. ----
    QX_XML_VALUE_OPERATIONS

    // ---- Natives of the script class XML. ----
    QX_XML_SHARED_NATIVES
    // Those an XMLList of one item answers as its item:
    QX_XML_ITEM_NATIVES
    XMLObject* copy();
    XMLObject* normalize();
    Atom notification();
    // Null or a function, else ArgumentError 1508.
    Atom setNotification(Atom f);

protected:
    QX_XML_NAME_OPERATIONS

private:
    ElementE4XNode* element() const;
    XMLListObject* newList(Atom targetObject, const Multiname* targetProperty, uint32_t capacity = 0) const;
    XMLListObject* childrenOfKind(uint32_t kind, const Multiname* name, bool keepTargetName);
    Atom insertChildAt(Atom child1, Atom child2, bool after);
    void putAttribute(const Multiname& name, Atom value);
    void putElement(const Multiname& name, Atom value);
    void removeNamespaceFrom(Namespace* ns);
    void normalizeChildren(bool notifying);

    E4XNode* m_node = nullptr;
    Namespace* m_publicNamespace = nullptr;   // counted
};

} // namespace qorex
