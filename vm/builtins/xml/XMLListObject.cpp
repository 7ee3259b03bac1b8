// XMLList values: items, the target, reading and deleting names and
// indexes, calls, enumeration and conversion to text.

#include "vm/builtins/xml/XMLListObject.h"

#include "gc/collector/GC.h"
#include "vm/builtins/e4x/E4XNode.h"
#include "vm/builtins/e4x/E4XSerializer.h"
#include "vm/builtins/xml/XMLClass.h"
#include "vm/builtins/xml/XMLValues.h"
#include "vm/builtins/xml/XMLListClass.h"
#include "vm/builtins/xml/XMLNames.h"
#include "vm/builtins/xml/XMLNodeSpan.h"
#include "vm/builtins/xml/XMLNotifications.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinType.h"

namespace qorex {

namespace {

bool isBareNode(Atom item) { return (item & AtomTag::kMask) == XMLListObject::kBareNodeTag; }
E4XNode* bareNode(Atom item) { return reinterpret_cast<E4XNode*>(item & ~AtomTag::kMask); }
// The tag is merged into the pointer itself, so the bits under the mask must be zero in a node's
// address for bareNode to get the same address back.
Atom bareAtom(E4XNode* node) { return Atom(node) | XMLListObject::kBareNodeTag; }

} // namespace

// ---- Making. ----

XMLListObject::XMLListObject(DispatchTable* vtable, OxmObject* delegate, uint32_t capacity)
    : XMLValueObject(vtable, delegate)
{
    m_items.initialize(gc(), this, capacity);
}

XMLListObject::~XMLListObject()
{
    m_items.destroy();
    m_targetProperty.release();
    // Dying in the same sweep, the target may be finalized already.
    if (isDyingInSweep(m_targetObject))
        m_targetObject = 0;
    else
        OxmCore::clearAtomSlot(&m_targetObject);
}

bool XMLListObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    m_items.gcTrace(gc);
    gc->markPointer(m_targetProperty.name());
    // A name carries either a namespace set or a single namespace, and the test picks which one to
    // mark.
    if (m_targetProperty.hasNamespaceSet())
        gc->markPointer(m_targetProperty.namespaceSet());
    else
        gc->markPointer(m_targetProperty.singleNamespace());
    gc->markAtom(m_targetObject);
    return false;
}

XMLListObject* XMLListObject::create(XMLListClass* cls, Atom targetObject, const Multiname* targetProperty,
                                     uint32_t capacity)
{
    DispatchTable* ivtable = cls->ivtable();
    auto* list = new (allocate(cls->gc(), ivtable, sizeof(XMLListObject))) XMLListObject(ivtable, cls->prototype(), capacity);
    list->setTargetObject(targetObject);
    list->setTargetProperty(targetProperty);
    return list;
}

XMLListClass* XMLListObject::listClass() const { return XMLListClass::of(toplevel()); }

XMLListObject* XMLListObject::fromAtom(Atom value)
{
    return OxmCore::isObjectOfBuiltinType(value, BuiltinType::XMLList) ? atomPointer<XMLListObject>(value) : nullptr;
}

void XMLListObject::setTargetObject(Atom target)
{
    // Null atoms of other types are stored as the null object atom. The barrier tells the
    // collector about the new reference.
    OxmCore::atomWriteBarrier(gc(), this, &m_targetObject, isNullAtom(target) ? kNullObjectAtom : target);
}

void XMLListObject::setTargetProperty(const Multiname* name)
{
    // The flag is kept separately because a missing property is stored as a default Multiname,
    // which cannot be told from a real name by itself.
    m_hasTargetProperty = name != nullptr;
    m_targetProperty.copyFrom(gc(), this, name ? *name : Multiname());
}

bool XMLListObject::hasTargetProperty() const { return m_hasTargetProperty; }

// ---- Items. ----

XMLObject* XMLListObject::_getAt(uint32_t index)
{
    if (index >= count())
        return nullptr;
    Atom item = m_items.get(index);
    if (!isBareNode(item))
        return atomPointer<XMLObject>(item);
    // Keeping the wrapper in the slot preserves identity: asking twice for the same index gives
    // the same object.
    XMLObject* wrapper = XMLClass::of(toplevel())->newXML(bareNode(item));
    m_items.set(index, wrapper->atom());
    return wrapper;
}

// Reads the node without wrapping it, so scans that test only kinds or parents allocate nothing.
E4XNode* XMLListObject::nodeAt(uint32_t index) const
{
    if (index >= count())
        return nullptr;
    Atom item = m_items.get(index);
    return isBareNode(item) ? bareNode(item) : atomPointer<XMLObject>(item)->node();
}

void XMLListObject::append(Atom value)
{
    // A list can be appended to itself. The property is then not copied onto itself, and the count
    // is read before the loop, so two items become four and the loop ends.
    if (XMLListObject* other = fromAtom(value)) {
        setTargetObject(other->m_targetObject);
        if (other != this)
            setTargetProperty(other->m_hasTargetProperty ? &other->m_targetProperty : nullptr);
        // The target taken over from the other list stands as given, so settleTarget does not
        // derive a new one from the last item.
        m_targetStale = false;
        uint32_t n = other->count();
        m_items.ensureCapacity(count() + n);
        for (uint32_t i = 0; i < n; ++i)
            m_items.append(other->m_items.get(i));
        return;
    }
    if (XMLObject::fromAtom(value)) {
        // Marking the target stale puts off the work: many appends in a row cost one settleTarget.
        m_targetStale = true;
        m_items.append(value);
    }
}

void XMLListObject::appendNode(E4XNode* node)
{
    m_items.append(bareAtom(node));
    m_targetStale = true;
}

void XMLListObject::removeItem(uint32_t index) { m_items.removeRange(index, 1); }

void XMLListObject::insertItem(uint32_t index, Atom item) { m_items.insertAtoms(index, &item, 1); }

// Does nothing while the target is current or the list is empty. The last item alone decides: its
// parent becomes the target object, and its name, when it has one, the target property.
void XMLListObject::settleTarget()
{
    if (!m_targetStale || count() == 0)
        return;
    E4XNode* last = nodeAt(count() - 1);
    if (E4XNode* parent = last->getParent()) {
        XMLObject* target = XMLObject::fromAtom(m_targetObject);
        // A null or list target stays as it is. An XML target that already stands for the parent
        // keeps its object; otherwise the old target wraps the new parent.
        if (target && target->node() != parent)
            setTargetObject(target->wrapAtom(parent));
    } else {
        setTargetObject(kNullObjectAtom);
    }
    Multiname name;
    // A processing instruction, or a node without a name, leaves the earlier target property in
    // place.
    if (last->getKind() != E4XNode::kProcessingInstruction && last->fetchName(name, currentPublicNamespace(core())))
        setTargetProperty(&name);
    m_targetStale = false;
}

Atom XMLListObject::resolvedTarget(bool* found)
{
    *found = !isNullAtom(m_targetObject);
    if (XMLObject::fromAtom(m_targetObject))
        return m_targetObject;
    // A list target is resolved in turn, which may create nodes further up. A null result with
    // 'found' true means there was a target but it could not be resolved.
    if (XMLListObject* list = fromAtom(m_targetObject)) {
        XMLListObject* resolved = list->resolveValue();
        return resolved ? resolved->atom() : kNullObjectAtom;
    }
    return kNullObjectAtom;
}

// Assigning through x.a.b when x has no a starts with an empty list for b, targeting an empty list
// for a, which targets x. Resolving b first resolves a, which makes an empty a on x, and then
// makes an empty b on that a.
XMLListObject* XMLListObject::resolveValue()
{
    // A list with items is its own value.
    settleTarget();
    if (count() > 0)
        return this;
    // An empty list needs a target object and an element name to be made from.
    if (isNullAtom(m_targetObject) || !m_hasTargetProperty || m_targetProperty.isAttribute()
        || m_targetProperty.isAnyName())
        return nullptr;
    bool found;
    Atom base = resolvedTarget(&found);
    if (isNullAtom(base))
        return nullptr;
    // The target's property of that name, when it has items.
    OxmObject* baseObject = atomPointer<OxmObject>(base);
    // The name is read again because the node may have been created since this list was made.
    XMLListObject* target = fromAtom(baseObject->getMultinameProperty(m_targetProperty));
    if (target && target->count() > 0)
        return target;
    // Else an empty element of the name is made on a target of at most one item.
    XMLListObject* baseList = fromAtom(base);
    if (baseList && baseList->count() > 1)
        core()->errors().throwErrorV(BuiltinClassId::TypeError, kListAssignment);
    baseObject->setMultinameProperty(m_targetProperty, core()->strings().emptyString()->toAtom());
    // The new node comes back in a fresh list; this list stays empty until the caller appends the
    // result.
    return fromAtom(baseObject->getMultinameProperty(m_targetProperty));
}

XMLListObject* XMLListObject::deepCopyList()
{
    // The target is settled from the original items first, since the copies are not the nodes it
    // came from.
    settleTarget();
    XMLListObject* copy = create(listClass(), m_targetObject, m_hasTargetProperty ? &m_targetProperty : nullptr, count());
    XMLSettings settings = XMLClass::of(toplevel())->settings();
    // The copies bypass appendNode, which would mark the target stale and let settleTarget replace
    // the one just passed on.
    for (uint32_t i = 0, n = count(); i < n; ++i)
        copy->m_items.append(bareAtom(nodeAt(i)->deepCopy(core(), settings)));
    return copy;
}

XMLListObject* XMLListObject::newList(bool targetThis, const Multiname* targetProperty) const
{
    return create(listClass(), targetThis ? atom() : kNullObjectAtom, targetProperty);
}

// ---- Names and indexes. ----

void XMLListObject::putName(const Multiname& name, Atom value)
{
    // With several items there is no telling which one the assignment means.
    if (count() > 1)
        core()->errors().throwErrorV(BuiltinClassId::TypeError, kListAssignment);
    if (count() == 0) {
        XMLListObject* resolved = resolveValue();
        // When nothing can be resolved, for example with an attribute as target property, the
        // assignment has no effect.
        if (!resolved || resolved->count() != 1)
            return;
        // After this, item 0 is the node in the target's tree, and the value is put on that node.
        append(resolved->atom());
    }
    _getAt(0)->putName(name, value);
}

Atom XMLListObject::getXMLName(const Multiname& name) { return getName(name)->atom(); }

void XMLListObject::setXMLName(const Multiname& name, Atom value) { putName(name, value); }

bool XMLListObject::deleteXMLName(const Multiname& name)
{
    // Items that are not elements are passed over, and the answer is true whether or not anything
    // was deleted.
    for (uint32_t i = 0; i < count(); ++i) {
        if (nodeAt(i)->getKind() == E4XNode::kElement)
            _getAt(i)->deleteName(name);
    }
    return true;
}

bool XMLListObject::hasXMLName(const Multiname& name)
{
    for (uint32_t i = 0; i < count(); ++i) {
        if (nodeAt(i)->getKind() == E4XNode::kElement && _getAt(i)->hasName(name))
            return true;
    }
    return false;
}

Atom XMLListObject::getUintProperty(uint32_t index)
{
    return index < count() ? _getAt(index)->atom() : kUndefinedAtom;
}

void XMLListObject::setUintProperty(uint32_t index, Atom value) { putIndex(index, value); }

bool XMLListObject::delUintProperty(uint32_t index) { return deleteIndex(index); }

bool XMLListObject::hasUintProperty(uint32_t index) { return index < count(); }

// Removes the item from its parent's tree as well as from this list. An index past the end counts
// as already deleted.
bool XMLListObject::deleteIndex(uint32_t index)
{
    if (index >= count())
        return true;
    XMLObject* item = _getAt(index);
    E4XNode* node = item->node();
    if (E4XNode* parent = node->getParent()) {
        XMLObject* parentObject = item->parentObject();
        // An attribute is removed by name through the parent's object, while other kinds are found
        // by their position among the parent's children.
        if (node->getKind() == E4XNode::kAttribute) {
            Multiname name;
            node->fetchName(name, item->publicNamespace());
            parentObject->deleteName(name);
        } else {
            int32_t position = node->childIndex();
            if (position >= 0)
                parent->detachChildAt(uint32_t(position));
            // Sent after the detach, so a listener finds the tree without the node.
            if (node->getKind() == E4XNode::kElement && isNotifying(parent))
                sendChildNotification(item, parent, ConstantString::NodeRemoved, item->atom(), nullptr);
        }
    }
    removeItem(index);
    return true;
}

Atom XMLListObject::getDescendants(const Multiname& name)
{
    Multiname m;
    toXMLNameFromMultiname(core(), name, m);
    return descendantsOf(m)->atom();
}

XMLListObject* XMLListObject::descendantsOf(const Multiname& name)
{
    // Without a match the result has no target, so assigning through it creates nothing.
    XMLListObject* result = newList(false, nullptr);
    for (uint32_t i = 0; i < count(); ++i) {
        if (nodeAt(i)->getKind() != E4XNode::kElement)
            continue;
        XMLListObject* found = _getAt(i)->descendantsOf(name);
        if (found->count() > 0)
            result->append(found->atom());
    }
    return result;
}

Atom XMLListObject::callProperty(const Multiname& name, int32_t argc, Atom* argv)
{
    // Methods are looked up before child names, so a child element called "length" does not hide
    // the method in a call.
    Atom f = prototypeMethod(name);
    if (f == kUndefinedAtom) {
        f = getMultinameProperty(name);
        XMLListObject* own = fromAtom(f);
        // When the name finds nothing and there is exactly one item, the call goes to that item,
        // which lets a one-item list stand in for its XML value.
        if (own && own->count() == 0 && count() == 1)
            return _getAt(0)->callProperty(name, argc, argv);
    }
    return callFunction(f, atom(), argc, argv);
}

bool XMLListObject::equalsValue(Atom value)
{
    if (value == kUndefinedAtom)
        return count() == 0;
    XMLListObject* other = fromAtom(value);
    // A value that is no list can only equal a one-item list. Neither side of this xmlEquals call
    // is a list, so it does not come back here.
    if (!other)
        return count() == 1 && xmlEquals(core(), _getAt(0)->atom(), value);
    if (other->count() != count())
        return false;
    for (uint32_t i = 0; i < count(); ++i) {
        // Equal atoms settle the matter without wrapping. The same node may be bare in one list
        // and wrapped in the other; the atoms then differ, and xmlEquals finds the nodes
        // identical.
        if (m_items.get(i) != other->m_items.get(i) && !xmlEquals(core(), _getAt(i)->atom(), other->_getAt(i)->atom()))
            return false;
    }
    return true;
}

// ---- Enumeration and text. ----

int32_t XMLListObject::nextNameIndex(int32_t index)
{
    // Enumeration positions count from 1 and 0 means the end: with two items the sequence is 0, 1,
    // 2, 0.
    return index >= 0 && uint32_t(index) < count() ? index + 1 : 0;
}

Atom XMLListObject::nextName(int32_t index)
{
    if (index < 1 || uint32_t(index - 1) >= count())
        return kNullStringAtom;
    // Position 1 stands for the name "0", as names are item indexes.
    return core()->strings().internInt(index - 1)->toAtom();
}

Atom XMLListObject::nextValue(int32_t index)
{
    if (index < 1 || uint32_t(index - 1) >= count())
        return kUndefinedAtom;
    return _getAt(uint32_t(index - 1))->atom();
}

String* XMLListObject::toString()
{
    // The span supplies the nodes for the serializer. Settings and public namespace are read at
    // the time of the call, so the same list can give different text once they change.
    XMLNodeSpan span(gc(), atom());
    return e4xListToString(core(), span.nodes(), span.count(), XMLClass::of(toplevel())->settings(),
                           currentPublicNamespace(core()));
}

String* XMLListObject::toXMLString()
{
    XMLNodeSpan span(gc(), atom());
    return e4xListToXMLString(core(), span.nodes(), span.count(), XMLClass::of(toplevel())->settings(),
                              currentPublicNamespace(core()));
}

uint64_t XMLListObject::bytesUsed() const
{
    // Counts reserved slots, not just filled ones, and leaves out the nodes and wrappers they
    // refer to.
    return OxmObject::bytesUsed() + uint64_t(m_items.capacity()) * sizeof(Atom);
}

} // namespace qorex
