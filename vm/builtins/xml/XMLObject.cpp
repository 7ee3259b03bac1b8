// XML values: wrappers, reading names, deleting, descendants, calls,
// enumeration and the node-level insert and replace.

#include "vm/builtins/xml/XMLObject.h"

#include "gc/collector/GC.h"
#include "vm/builtins/e4x/E4XSerializer.h"
#include "vm/builtins/e4x/E4XValueNodes.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/builtins/xml/XMLClass.h"
#include "vm/builtins/xml/XMLListClass.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLNames.h"
#include "vm/builtins/xml/XMLNodeSpan.h"
#include "vm/builtins/xml/XMLNotifications.h"
#include "vm/builtins/xml/XMLValues.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinType.h"

namespace qorex {

namespace {

// Values are taken unconverted (the record's bit 1).
constexpr uint32_t kUnconvertedChildren = 0x1;
// A parented node is detached before it is added elsewhere.
constexpr uint32_t kDetachAddedChildren = 0x100000;

// Children that are not elements match only the any-name in any namespace. A "*" limited to one
// namespace therefore selects elements alone and skips text.
bool childMatches(const Multiname& name, const E4XNode* child, Namespace* publicNamespace)
{
    if (child->getKind() != E4XNode::kElement)
        return !name.isAttribute() && name.isAnyName() && name.isAnyNamespace();
    Multiname q;
    child->fetchName(q, publicNamespace);
    return xmlNameMatches(name, q);
}

bool attributeMatches(const Multiname& name, const E4XNode* attribute, Namespace* publicNamespace)
{
    Multiname q;
    return attribute->fetchName(q, publicNamespace) && xmlNameMatches(name, q);
}

// Appends matches in document order: a node's own attributes or a matching child come before
// anything deeper. The starting node itself is not tested, though its attributes are.
void collectDescendants(OxmCore* core, const E4XNode* node, const Multiname& name, Namespace* publicNamespace,
                        XMLListObject* out)
{
    // The recursion goes one call deeper per tree level, so each call checks the stack before a
    // very deep tree can exhaust it.
    core->stackOverflowCheck();
    if (name.isAttribute()) {
        for (uint32_t i = 0, n = node->attributeCount(); i < n; ++i) {
            if (attributeMatches(name, node->attributeAt(i), publicNamespace))
                out->appendNode(node->attributeAt(i));
        }
    }
    for (uint32_t i = 0; i < node->childCount(); ++i) {
        E4XNode* child = node->childAt(i);
        if (!name.isAttribute() && childMatches(name, child, publicNamespace))
            out->appendNode(child);
        collectDescendants(core, child, name, publicNamespace, out);
    }
}

} // namespace

// ---- Making and wrapping. ----

XMLObject::XMLObject(DispatchTable* vtable, OxmObject* delegate, E4XNode* node, Namespace* publicNamespace)
    : XMLValueObject(vtable, delegate)
{
    KKgc::GC::writeBarrier(gc(), this, &m_node, node);
    KKgc::GC::writeBarrierRC(gc(), this, &m_publicNamespace, publicNamespace);
}

// Delegates with null fields first, then fills them through the same barriers, since the core
// needed to create the text node is reached from the object.
XMLObject::XMLObject(DispatchTable* vtable, OxmObject* delegate)
    : XMLObject(vtable, delegate, nullptr, nullptr)
{
    OxmCore* c = core();
    KKgc::GC::writeBarrier(gc(), this, &m_node, TextE4XNode::create(c, nullptr, c->strings().emptyString()));
    KKgc::GC::writeBarrierRC(gc(), this, &m_publicNamespace, currentPublicNamespace(c));
}

// Only the namespace is reference counted and must be given up here; the node is kept alive by
// tracing alone.
XMLObject::~XMLObject() { releaseCountedSlot(&m_publicNamespace); }

bool XMLObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_node);
    gc->markPointer(m_publicNamespace);
    return false;
}

XMLObject* XMLObject::create(XMLClass* cls, E4XNode* node, Namespace* publicNamespace)
{
    if (!publicNamespace)
        publicNamespace = currentPublicNamespace(cls->core());
    DispatchTable* ivtable = cls->ivtable();
    return new (allocate(cls->gc(), ivtable, sizeof(XMLObject))) XMLObject(ivtable, cls->prototype(), node, publicNamespace);
}

XMLClass* XMLObject::xmlClass() const { return XMLClass::of(toplevel()); }

XMLListClass* XMLObject::listClass() const { return XMLListClass::of(toplevel()); }

XMLObject* XMLObject::fromAtom(Atom value)
{
    return OxmCore::isObjectOfBuiltinType(value, BuiltinType::XML) ? atomPointer<XMLObject>(value) : nullptr;
}

XMLObject* XMLObject::wrap(E4XNode* node) const
{
    return node ? xmlClass()->newXML(node, m_publicNamespace) : nullptr;
}

Atom XMLObject::wrapAtom(E4XNode* node) const { return node ? wrap(node)->atom() : kNullObjectAtom; }

ElementE4XNode* XMLObject::element() const
{
    // Null for other node kinds, which is how deleting, inserting and replacing become no-ops on
    // text, comments and attributes.
    return m_node->getKind() == E4XNode::kElement ? static_cast<ElementE4XNode*>(m_node) : nullptr;
}

XMLListObject* XMLObject::newList(Atom targetObject, const Multiname* targetProperty, uint32_t capacity) const
{
    return XMLListObject::create(listClass(), targetObject, targetProperty, capacity);
}

XMLObject* XMLObject::parentObject() const { return wrap(m_node->getParent()); }

XMLObject* XMLObject::deepCopyObject() const { return wrap(m_node->deepCopy(core(), xmlClass()->settings())); }

void XMLObject::dispose() { m_node->dispose(core()); }

Atom XMLObject::prepareChild(Atom value)
{
    OxmCore* c = core();
    // With the unconverted flag set a plain string comes back as it was, so callers must still
    // accept atoms that are neither XML nor XMLList.
    CompatibilityRecord compatibility = c->currentCompatibilityFlags();
    if (!compatibility.has(kUnconvertedChildren) && !fromAtom(value) && !XMLListObject::fromAtom(value))
        value = xmlClass()->toXML(xmlValueToString(c, value)->toAtom())->atom();
    if (compatibility.has(kDetachAddedChildren)) {
        // Only a single XML value is detached; the nodes of a list keep their parents. A node with
        // a negative child index is left where it is.
        if (XMLObject* x = fromAtom(value)) {
            E4XNode* node = x->node();
            if (E4XNode* parent = node->getParent()) {
                int32_t index = node->childIndex();
                if (index >= 0)
                    parent->detachChildAt(uint32_t(index));
            }
        }
    }
    return value;
}

// ---- Names. ----

XMLListObject* XMLObject::getName(const Multiname& name)
{
    // The list remembers this object and the name, so assigning past its end can create the
    // missing node here. For "*" each child may match, so room for all of them is reserved; other
    // names start with none.
    XMLListObject* list = newList(atom(), &name, name.isAnyName() ? m_node->childCount() : 0);
    if (name.isAttribute()) {
        for (uint32_t i = 0, n = m_node->attributeCount(); i < n; ++i) {
            if (attributeMatches(name, m_node->attributeAt(i), m_publicNamespace))
                list->appendNode(m_node->attributeAt(i));
        }
        return list;
    }
    for (uint32_t i = 0, n = m_node->childCount(); i < n; ++i) {
        if (childMatches(name, m_node->childAt(i), m_publicNamespace))
            list->appendNode(m_node->childAt(i));
    }
    return list;
}

// Follows the same matching as getName but stops at the first hit and builds no list. List
// assignment uses it to refuse a second attribute of the same name.
bool XMLObject::hasName(const Multiname& name)
{
    if (name.isAttribute()) {
        for (uint32_t i = 0, n = m_node->attributeCount(); i < n; ++i) {
            if (attributeMatches(name, m_node->attributeAt(i), m_publicNamespace))
                return true;
        }
        return false;
    }
    for (uint32_t i = 0, n = m_node->childCount(); i < n; ++i) {
        if (childMatches(name, m_node->childAt(i), m_publicNamespace))
            return true;
    }
    return false;
}

// The answer is true on every path, also when nothing matched or the node is not an element, so it
// does not tell whether something was removed.
bool XMLObject::deleteName(const Multiname& name)
{
    ElementE4XNode* e = element();
    if (!e)
        return true;
    if (name.isAttribute()) {
        // Walking from the end keeps the indexes still to be visited valid: removing attribute 2
        // of 4 moves only attribute 3, which has already been tested.
        for (uint32_t i = e->attributeCount(); i > 0; --i) {
            E4XNode* attribute = e->attributeAt(i - 1);
            if (!attributeMatches(name, attribute, m_publicNamespace))
                continue;
            e->removeAttributeAt(i - 1);
            // The attribute leaves its parent before its name and old text are sent, so listeners
            // run when the removal is complete.
            attribute->setParent(nullptr);
            String* local = attribute->localName();
            String* old = attribute->getValue();
            sendNotification(this, e, ConstantString::AttributeRemoved, local ? local->toAtom() : kUndefinedAtom,
                             old ? old->toAtom() : kUndefinedAtom);
        }
        return true;
    }
    for (uint32_t i = e->childCount(); i > 0; --i) {
        E4XNode* child = e->childAt(i - 1);
        if (!childMatches(name, child, m_publicNamespace))
            continue;
        e->detachChildAt(i - 1);
        // Only removed elements are reported; text and other kinds go silently. Asking for
        // listeners first avoids making a wrapper that nobody would receive.
        if (child->getKind() == E4XNode::kElement && isNotifying(e))
            sendChildNotification(this, e, ConstantString::NodeRemoved, wrapAtom(child), nullptr);
    }
    return true;
}

XMLListObject* XMLObject::descendantsOf(const Multiname& name)
{
    // Matches may have many different parents, so the list gets neither a target object nor a
    // property name.
    XMLListObject* list = newList(kNullObjectAtom, nullptr);
    collectDescendants(core(), m_node, name, m_publicNamespace, list);
    return list;
}

// ---- Virtual operations. ----

uint64_t XMLObject::bytesUsed() const { return OxmObject::bytesUsed() + m_node->bytesUsed(core()); }

Atom XMLObject::getDescendants(const Multiname& name)
{
    // A literal "*" is turned into the any-name here, whereas the other name operations below pass
    // the name on unchanged.
    Multiname m;
    toXMLNameFromMultiname(core(), name, m);
    return descendantsOf(m)->atom();
}

Atom XMLObject::getXMLName(const Multiname& name) { return getName(name)->atom(); }

void XMLObject::setXMLName(const Multiname& name, Atom value) { putName(name, value); }

bool XMLObject::deleteXMLName(const Multiname& name) { return deleteName(name); }

bool XMLObject::hasXMLName(const Multiname& name) { return hasName(name); }

Atom XMLObject::getUintProperty(uint32_t index) { return index == 0 ? atom() : kUndefinedAtom; }

void XMLObject::setUintProperty(uint32_t, Atom)
{
    // Assigning by index to a single XML value raises a TypeError for any index, including 0,
    // although reading index 0 gives the object itself.
    core()->errors().throwErrorV(BuiltinClassId::TypeError, kIndexedAssignmentError);
}

bool XMLObject::delUintProperty(uint32_t) { return true; }

bool XMLObject::hasUintProperty(uint32_t index) { return index == 0; }

// Looks for a method in three places: the prototype, then this value's own XML names, then the
// String prototype. The last is tried only when the name lookup gave an empty list and the content
// is simple. For <a>hi</a>, toUpperCase is no XML method and no child, so it is called with the
// string "hi" as receiver.
Atom XMLObject::callProperty(const Multiname& name, int32_t argc, Atom* argv)
{
    Atom f = prototypeMethod(name);
    Atom receiver = atom();
    if (f == kUndefinedAtom) {
        f = getMultinameProperty(name);
        XMLListObject* own = XMLListObject::fromAtom(f);
        if (own && own->count() == 0 && m_node->hasSimpleContent()) {
            receiver = toString()->toAtom();
            OxmObject* stringPrototype = toplevel()->toPrototype(receiver);
            // A name that is not public and simple gives undefined here, so callFunction deals
            // with the missing function and String methods are not reached through other
            // namespaces.
            f = stringPrototype && isPublicSimpleName(name) ? stringPrototype->getMultinameProperty(name) : kUndefinedAtom;
        }
    }
    return callFunction(f, receiver, argc, argv);
}

String* XMLObject::toString() { return e4xToString(core(), m_node, xmlClass()->settings(), m_publicNamespace); }

// Enumeration makes one turn: 0 leads to 1, and 1 leads back to 0, which ends it. Position 1
// stands for the name "0" and the object itself as value.
int32_t XMLObject::nextNameIndex(int32_t index) { return index == 0 ? 1 : 0; }

Atom XMLObject::nextName(int32_t index)
{
    return index == 1 ? core()->strings().internInt(0)->toAtom() : kNullStringAtom;
}

Atom XMLObject::nextValue(int32_t index) { return index == 1 ? atom() : kUndefinedAtom; }

// ---- [[Insert]] and [[Replace]]. ----

void XMLObject::insertValue(uint32_t index, Atom value)
{
    // Lists and nodes are inserted without a notification from this method; only the text path
    // below sends one.
    ElementE4XNode* e = element();
    if (!e)
        return;
    OxmCore* c = core();
    if (XMLListObject::fromAtom(value)) {
        XMLNodeSpan span(c->gc(), value);
        e->insertChildren(c, index, span.nodes(), span.count());
        return;
    }
    XMLObject* x = fromAtom(value);
    // An attribute cannot be a child, so it falls through to the text path and its value is
    // inserted as text.
    if (x && x->node()->getKind() != E4XNode::kAttribute) {
        e->insertChild(c, index, x->node());
        return;
    }
    String* text = x ? x->node()->getValue() : xmlValueToString(c, value);
    // Clamped before the insertion so that the same index finds the new text for the notification:
    // index 10 with 3 children becomes 3.
    index = index < e->childCount() ? index : e->childCount();
    e->insertText(c, index, text);
    if (isNotifying(e))
        sendNotification(this, e->childAt(index), ConstantString::TextSet, text->toAtom(), kUndefinedAtom);
}

// Returns the node that stood at the index, or null on a non-element. As with insertion, only text
// is reported here, so callers placing nodes or lists send their own notifications, as list
// assignment does.
E4XNode* XMLObject::replaceValue(uint32_t index, Atom value, Atom pastValue)
{
    ElementE4XNode* e = element();
    if (!e)
        return nullptr;
    OxmCore* c = core();
    if (XMLListObject::fromAtom(value)) {
        XMLNodeSpan span(c->gc(), value);
        // The old child must be read before the call, because afterwards the index may hold the
        // first node of the list.
        E4XNode* old = e->childAt(index);
        e->replaceChildWithList(c, index, span.nodes(), span.count());
        return old;
    }
    XMLObject* x = fromAtom(value);
    if (x && x->node()->getKind() != E4XNode::kAttribute)
        return e->replaceChild(c, index, x->node());
    String* text = x ? x->node()->getValue() : xmlValueToString(c, value);
    E4XNode* old = e->replaceChildWithText(c, index, text);
    if (isNotifying(e)) {
        // The count is taken after the replacement, so an index past the end is reported at the
        // last child: index 7 with 3 children gives position 2.
        uint32_t position = index < e->childCount() ? index : e->childCount() - 1;
        String* oldValue = old ? old->getValue() : nullptr;
        // The caller's past value is used only when no old node was returned or that node has no
        // value of its own.
        sendNotification(this, e->childAt(position), ConstantString::TextSet, text->toAtom(),
                         oldValue ? oldValue->toAtom() : pastValue);
    }
    return old;
}

} // namespace qorex
