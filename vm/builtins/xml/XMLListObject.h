#pragma once
// An XMLList value: an ordered list of XML items with the target object
// and property it came from, so that assigning through an empty list can
// create the missing node. Items are XML object atoms or bare E4X nodes
// (kept with kBareNodeTag, so a list made by a search allocates no
// wrappers); _getAt wraps a bare node and stores the wrapper in its place.
//
// Property access follows the E4X list rules: an index names an item, any
// other name is looked up on every element item.

#include "vm/core/arrays/DenseAtomList.h"
#include "vm/core/names/Multiname.h"
#include "vm/builtins/xml/XMLValueObject.h"

namespace qorex {

class ArrayObject;
class E4XNode;
class XMLListClass;
class XMLObject;

class XMLListObject final : public XMLValueObject {
public:
    // Bare nodes carry the double tag: the collector's barrier and tracer
    // take them as pointers, and no atom of the list leaves it unwrapped.
    static constexpr uintptr_t kBareNodeTag = AtomTag::kDouble;

    // 'targetObject' an XML or XMLList atom or null; 'targetProperty' null for none.
    static XMLListObject* create(XMLListClass* cls, Atom targetObject, const Multiname* targetProperty,
                                 uint32_t capacity = 0);
    XMLListObject(DispatchTable* vtable, OxmObject* delegate, uint32_t capacity = 0);
    ~XMLListObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    XMLListClass* listClass() const;
    // The object of an XMLList value, else null.
    static XMLListObject* fromAtom(Atom value);

    // ---- Items. ----
    uint32_t count() const { return m_items.length(); }
    // The item's XML object, wrapping (and keeping) a bare node; null out of range.
    XMLObject* _getAt(uint32_t index);
    E4XNode* nodeAt(uint32_t index) const;
    // [[Append]]: an XMLList's target and items, or one XML value; others are ignored.
    void append(Atom value);
    void appendNode(E4XNode* node);
    Atom targetObject() const { return m_targetObject; }
    const Multiname& targetProperty() const { return m_targetProperty; }
    bool hasTargetProperty() const;
    // Folds the parent and name of the last appended item into the target.
    void settleTarget();
    // [[ResolveValue]]: this list when not empty, else the list made at the target (or null).
    XMLListObject* resolveValue();
    XMLListObject* deepCopyList();
    XMLListObject* descendantsOf(const Multiname& name);

    // ---- Virtual operations of script objects. ----
    QX_XML_VALUE_OPERATIONS
    // The list's part of abstract equality.
    bool equalsValue(Atom value);

    // ---- Natives of the script class XMLList. ----
    QX_XML_SHARED_NATIVES
    XMLListObject* copy();
    // The item count.
    int32_t length() { return int32_t(count()); }
    XMLListObject* normalize();
    // One-item natives: the item's, else TypeError 1086 naming the method.
    QX_XML_ITEM_NATIVES

protected:
    QX_XML_NAME_OPERATIONS

private:
    XMLObject* onlyItem(const char* method);
    XMLListObject* newList(bool targetThis, const Multiname* targetProperty) const;
    XMLListObject* getName(const Multiname& name);
    void putName(const Multiname& name, Atom value);
    void putIndex(uint32_t index, Atom value);
    bool deleteIndex(uint32_t index);
    // The target object resolved (XML object, list, or null); 'found' false without a target object.
    Atom resolvedTarget(bool* found);
    E4XNode* appendCreatedItem(Atom target, Atom value);
    template<class Each> XMLListObject* collect(const Multiname* targetProperty, Each each);
    void setTargetObject(Atom target);
    void setTargetProperty(const Multiname* name);
    void removeItem(uint32_t index);
    void insertItem(uint32_t index, Atom item);

    DenseAtomList m_items;
    Multiname m_targetProperty;
    Atom m_targetObject = kNullObjectAtom;
    bool m_hasTargetProperty = false;
    bool m_targetStale = false;
};

} // namespace qorex
