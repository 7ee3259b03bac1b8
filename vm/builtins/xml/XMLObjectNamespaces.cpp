// The natives of the script class XML that read and change names and
// namespace declarations.

#include "vm/builtins/e4x/E4XNamespaces.h"
#include "vm/builtins/e4x/E4XNodeLists.h"
#include "vm/builtins/e4x/E4XSerializer.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/builtins/xml/QNameClass.h"
#include "vm/builtins/xml/QNameObject.h"
#include "vm/builtins/xml/XMLNames.h"
#include "vm/builtins/xml/XMLNotifications.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/builtins/xml/XMLValues.h"
#include "vm/core/arrays/ArrayMaker.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/coreservices/CoreXmlText.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

namespace {

// The declarations in scope at 'node': an element's own and its
// ancestors', or for another kind its parent's.
E4XNamespaceList* inScope(OxmCore* core, const E4XNode* node)
{
    E4XNamespaceList* list = E4XNamespaceList::create(core->gc(), 4);
    // The cast below needs an element. An attribute or a text node therefore starts at its parent,
    // and one without a parent has no start, which leaves the list empty.
    const E4XNode* start = node->getKind() == E4XNode::kElement ? node : node->getParent();
    if (start)
        static_cast<const ElementE4XNode*>(start)->collectInScopeNamespaces(list);
    return list;
}

ArrayObject* newArray(Toplevel* toplevel)
{
    // The vtable and prototype come from the Array class of this toplevel, so the result behaves
    // like an array that the calling script made itself.
    ClassClosure* arrayClass = toplevel->getBuiltinClass(BuiltinClassId::Array);
    return ArrayMaker{toplevel->gc(), arrayClass->ivtable(), arrayClass->prototype()}.make(0);
}

void push(ArrayObject* array, Namespace* ns)
{
    // The array's push takes a pointer and a count, so the atom needs a local variable whose
    // address can be passed.
    Atom value = ns->toAtom();
    array->push(&value, 1);
}

bool hasNoName(const E4XNode* node) { return node->isKind(E4XNode::kTextLike); }

// The local name of a name value: a QName's ("*" for its any-name), else ToString.
String* localNameText(OxmCore* core, Atom value)
{
    // The test for a QName must come first: converting a QName to a string could bring its
    // namespace into the text, while the callers need the local part alone.
    if (QNameObject* q = QNameObject::fromAtom(value))
        return q->get_localName();
    return xmlValueToString(core, value);
}

} // namespace

XMLObject* XMLObject::addNamespace(Atom ns)
{
    OxmCore* c = core();
    // The value is turned into a Namespace once, and that object is both declared on the node and
    // reported, so a listener receives a Namespace whatever type the script passed.
    Namespace* added = c->namespaces().newNamespaceFromAtom(ns, NamespaceKind::Public);
    m_node->addInScopeNamespace(c, added, m_publicNamespace);
    sendNotification(this, m_node, ConstantString::NamespaceAdded, added->toAtom(), kUndefinedAtom);
    return this;
}

ArrayObject* XMLObject::inScopeNamespaces()
{
    E4XNamespaceList* list = inScope(core(), m_node);
    ArrayObject* array = newArray(toplevel());
    for (uint32_t i = 0, n = list->items().length(); i < n; ++i)
        push(array, list->items().get(i));
    // With no declaration in scope the public namespace stands in, so the script gets an array
    // with at least one entry.
    if (list->items().length() == 0)
        push(array, m_publicNamespace);
    return array;
}

Atom XMLObject::localName()
{
    // A node without a name yields null rather than an empty string, so a script can tell the two
    // apart.
    String* name = m_node->localName();
    return name ? name->toAtom() : kNullObjectAtom;
}

Atom XMLObject::name()
{
    Multiname m;
    // fetchName fills the multiname and reports whether the node has a name at all. Its result
    // must be checked before m is used, and a nameless node gives null instead of a QName.
    if (!m_node->fetchName(m, m_publicNamespace))
        return kNullObjectAtom;
    return QNameClass::of(toplevel())->newQName(m)->atom();
}

Atom XMLObject::_namespace(Atom prefix, bool hasPrefix)
{
    OxmCore* c = core();
    // The list serves both forms of the call: with a prefix it is searched, without one it helps
    // to find the namespace of the node's own name.
    E4XNamespaceList* list = inScope(c, m_node);
    if (hasPrefix) {
        // The prefix is compared as an atom, so the argument is converted to text and interned
        // before the search.
        Atom wanted = c->strings().internString(xmlValueToString(c, prefix))->toAtom();
        for (uint32_t i = 0, n = list->items().length(); i < n; ++i) {
            Namespace* ns = list->items().get(i);
            if (prefixesEqual(ns->prefix(), wanted))
                return ns->toAtom();
        }
        // An unknown prefix gives undefined, whereas a node without a name, asked without a
        // prefix, gives null below.
        return kUndefinedAtom;
    }
    Multiname m;
    // Character data is ruled out before fetchName is tried, so m is filled in whenever
    // namespaceForName is reached.
    if (m_node->isKind(E4XNode::kCharacterData) || !m_node->fetchName(m, m_publicNamespace))
        return kNullObjectAtom;
    return namespaceForName(c, m, list)->toAtom();
}

ArrayObject* XMLObject::namespaceDeclarations()
{
    OxmCore* c = core();
    ArrayObject* array = newArray(toplevel());
    // Only elements carry declarations; for another kind of node the still empty array is the
    // answer.
    ElementE4XNode* e = element();
    if (!e)
        return array;
    // The parent's scope is collected apart from the element's own declarations, because only what
    // the element adds to that scope is to be returned. A root has no parent, so its outer list
    // stays empty and covers nothing.
    E4XNamespaceList* outer = E4XNamespaceList::create(c->gc(), 4);
    if (E4XNode* p = e->getParent())
        static_cast<ElementE4XNode*>(p)->collectInScopeNamespaces(outer);
    for (uint32_t i = 0, n = e->namespaceCount(); i < n; ++i) {
        Namespace* declared = e->namespaceAt(i);
        bool prefixed = declared->hasPrefix();
        // A declaration without a prefix counts only if its prefix is the empty string or
        // undefined; one in another state is left out.
        if (!prefixed && (!isEmptyPrefix(declared->prefix()) && declared->prefix() != kUndefinedAtom))
            continue;
        // An unprefixed declaration of the empty URI names no namespace, so it is left out of the
        // result.
        if (!prefixed && hasEmptyURI(declared))
            continue;
        bool covered = false;
        for (uint32_t j = 0, m = outer->items().length(); j < m && !covered; ++j) {
            Namespace* o = outer->items().get(j);
            // A prefixed declaration is covered only by the same URI under the same prefix; an
            // unprefixed one by the URI alone. If the parent has prefix a for URI u, then prefix b
            // for u on the element is still listed, but an unprefixed declaration of u is not.
            covered = urisEqual(o, declared) && (!prefixed || prefixesEqual(o->prefix(), declared->prefix()));
        }
        if (!covered)
            push(array, declared);
    }
    return array;
}

// Works on this element and then on its child elements. The object must wrap an element, since e
// is used without a check: removeNamespace tests for that, and the recursion below passes elements
// only.
void XMLObject::removeNamespaceFrom(Namespace* ns)
{
    OxmCore* c = core();
    // The recursion is as deep as the tree, so a deeply nested document has to meet this check at
    // every level.
    c->stackOverflowCheck();
    ElementE4XNode* e = element();
    // The names are resolved against the element's own declarations only, gathered before one of
    // them is removed.
    E4XNamespaceList* declarations = E4XNamespaceList::create(c->gc(), 4);
    for (uint32_t i = 0, n = e->namespaceCount(); i < n; ++i)
        declarations->items().add(e->namespaceAt(i));
    Multiname m;
    // An element whose name uses the URI keeps the declaration. The return also ends the walk
    // here, so its descendants keep theirs too.
    if (e->fetchName(m, m_publicNamespace) && urisEqual(namespaceForName(c, m, declarations), ns))
        return;
    // An attribute in the namespace has the same effect as the element's name. Names are tested
    // before anything is removed, so no partial change is left when one matches.
    for (uint32_t i = 0, n = e->attributeCount(); i < n; ++i) {
        if (e->attributeAt(i)->fetchName(m, m_publicNamespace) && urisEqual(namespaceForName(c, m, declarations), ns))
            return;
    }
    // A negative index means that this element doesn't declare the namespace itself. The walk
    // still goes on, because a descendant may declare it.
    int32_t index = e->declaredNamespaceIndex(ns);
    if (index >= 0)
        e->removeNamespaceAt(uint32_t(index));
    for (uint32_t i = 0, n = e->childCount(); i < n; ++i) {
        if (e->childAt(i)->getKind() == E4XNode::kElement)
            wrap(e->childAt(i))->removeNamespaceFrom(ns);
    }
}

XMLObject* XMLObject::removeNamespace(Atom ns)
{
    if (!element())
        return this;
    Namespace* removed = core()->namespaces().newNamespaceFromAtom(ns, NamespaceKind::Public);
    removeNamespaceFrom(removed);
    // The notification is sent here and not in removeNamespaceFrom, so one call reports once,
    // however many descendants were changed.
    sendNotification(this, m_node, ConstantString::NamespaceRemoved, removed->toAtom(), kUndefinedAtom);
    return this;
}

void XMLObject::setLocalName(Atom name)
{
    if (hasNoName(m_node))
        return;
    OxmCore* c = core();
    String* local = localNameText(c, name);
    // The name is checked before the node is touched, so a bad name throws a TypeError and leaves
    // the node as it was.
    if (!c->xmlText().isXMLName(local->toAtom()))
        c->errors().throwErrorV(BuiltinClassId::TypeError, kInvalidXMLNameError, local);
    String* old = m_node->localName();
    if (!old)
        return;
    // Only the local part changes; the node's present namespace is handed back to storeName.
    m_node->storeName(c, local, m_node->nameNamespace());
    sendNotification(this, m_node, ConstantString::NameSet, local->toAtom(), old->toAtom());
}

void XMLObject::setName(Atom name)
{
    if (hasNoName(m_node))
        return;
    OxmCore* c = core();
    // A QName whose URI is null is reduced to its local name, and createFromValue then treats it
    // like a plain string. The notification at the end also carries this reduced value.
    if (QNameObject* q = QNameObject::fromAtom(name); q && isNullAtom(q->get_uri()))
        name = q->get_localName()->toAtom();
    QNameObject* q = QNameObject::createFromValue(QNameClass::of(toplevel()), name, false);
    String* local = q->get_localName();
    if (!c->xmlText().isXMLName(local->toAtom()))
        c->errors().throwErrorV(BuiltinClassId::TypeError, kInvalidXMLNameError, local);
    String* before = m_node->localName();
    if (!before)
        return;
    if (m_node->getKind() == E4XNode::kProcessingInstruction) {
        // A processing instruction is stored without a namespace, and nothing is declared for it.
        m_node->storeName(c, local, nullptr);
    } else {
        Namespace* ns = q->name().singleNamespace();
        m_node->storeName(c, q->name().name(), ns);
        if (ns && !hasEmptyURI(ns)) {
            // Declarations belong to elements, so the namespace of an attribute is declared on its
            // parent. A detached attribute has no parent and then only takes the new name.
            E4XNode* declaring = m_node->getKind() == E4XNode::kAttribute ? m_node->getParent() : m_node;
            if (declaring)
                declaring->addInScopeNamespace(c, ns, m_publicNamespace);
        }
    }
    Atom uri = q->get_uri();
    String* detail = isStringAtom(uri) && !atomPointer<String>(uri)->isEmpty() ? m_node->localName() : before;
    sendNotification(this, m_node, ConstantString::NameSet, name, detail ? detail->toAtom() : kUndefinedAtom);
}

void XMLObject::setNamespace(Atom ns)
{
    if (m_node->isKind(E4XNode::kCharacterData))
        return;
    OxmCore* c = core();
    Namespace* set = c->namespaces().newNamespaceFromAtom(ns, NamespaceKind::Public);
    // A node without a local name can't be renamed, but the namespace is still declared below.
    if (String* local = m_node->localName())
        m_node->storeName(c, local, set);
    E4XNode* declaring = m_node->getKind() == E4XNode::kAttribute ? m_node->getParent() : m_node;
    if (declaring)
        declaring->addInScopeNamespace(c, set, m_publicNamespace);
    sendNotification(this, m_node, ConstantString::NamespaceSet, set->toAtom(), kUndefinedAtom);
}

} // namespace qorex
