/*
 * Manages the parent link and the name that all node kinds share, and answers small questions
 * about the tree. The name word has two pointer forms with different ownership: an untagged String
 * is counted, a tagged E4XNameRecord is not. Name changes therefore go through storeName, which
 * picks the form, and setNameWord, which releases the old one in its own way. Readers use
 * nameRecord, localName and nameNamespace and need not know the form.
 */
#include "vm/builtins/e4x/E4XNode.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/builtins/e4x/E4XNameRecord.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"

namespace qorex {

using KKgc::GC;

E4XNode::E4XNode(E4XNode* parent)
{
    GC::writeBarrier(gc(), this, &m_parent, parent);
}

E4XNode::~E4XNode()
{
    // A record is an object of its own that the collector frees, so its word is just dropped. A
    // String holds a count that has to be given back.
    if (m_name & kNameRecordTag)
        m_name = 0;
    else
        releaseCountedSlot(&m_name);
    m_parent = nullptr;
}

GC* E4XNode::gc() const
{
    // The collector is found through the page header, which spares a field in each node but
    // requires nodes to lie in collector pages.
    return KKgc::pageHeaderOf(this)->gc;
}

bool E4XNode::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_parent);
    // The tag bit is removed so that the collector gets the object's real address; an untagged
    // String pointer is unchanged by the mask.
    gc->markPointer(reinterpret_cast<const void*>(m_name & ~kNameRecordTag));
    return false;
}

void E4XNode::setParent(E4XNode* parent)
{
    GC::writeBarrier(gc(), this, &m_parent, parent);
}

// ---- Names. ----

E4XNameRecord* E4XNode::nameRecord() const
{
    return (m_name & kNameRecordTag) ? reinterpret_cast<E4XNameRecord*>(m_name & ~kNameRecordTag) : nullptr;
}

String* E4XNode::localName() const
{
    if (E4XNameRecord* record = nameRecord())
        return record->localName();
    return reinterpret_cast<String*>(m_name);
}

Namespace* E4XNode::nameNamespace() const
{
    E4XNameRecord* record = nameRecord();
    return record ? record->nameNamespace() : nullptr;
}

bool E4XNode::fetchName(Multiname& out, Namespace* publicNamespace) const
{
    String* name = localName();
    if (!name)
        return false;
    Namespace* ns = nameNamespace();
    out = Multiname(ns ? ns : publicNamespace, name);
    // The mark comes from the node's kind, since the name word does not record whether the name
    // belongs to an attribute.
    out.setAttribute(getKind() == kAttribute);
    return true;
}

// Tells whether a namespace can be left out of the name word: it must be public, with an empty URI
// and no prefix. A namespace with a prefix or URI needs a record to keep it.
static bool isBareNameNamespace(const Namespace* ns)
{
    if (!ns)
        return true;
    String* uri = ns->uri();
    return ns->kind() == NamespaceKind::Public && (!uri || uri->isEmpty()) && !ns->hasPrefix();
}

void E4XNode::setNameWord(uintptr_t word)
{
    GC* collector = gc();
    // The slot is emptied according to its old form before the new word is stored. Otherwise the
    // counted barrier below could take an old record for a counted object.
    if (m_name & kNameRecordTag)
        m_name = 0;
    else if (m_name)
        GC::writeBarrierRCClear(&m_name);
    if (word & kNameRecordTag)
        GC::writeBarrier(collector, this, &m_name, reinterpret_cast<const void*>(word));
    else
        GC::writeBarrierRC(collector, this, &m_name, reinterpret_cast<const void*>(word));
}

void E4XNode::attachNameRecord(E4XNameRecord* record)
{
    setNameWord(reinterpret_cast<uintptr_t>(record) | kNameRecordTag);
}

void E4XNode::storeName(OxmCore* core, String* localName, Namespace* ns)
{
    // Clearing the name also lets go of the record, and with it a notification function kept
    // there.
    if (!localName && !ns) {
        setNameWord(0);
        return;
    }
    if (localName && !localName->isInterned())
        localName = CoreStrings::of(core).internString(localName);
    bool bare = isBareNameNamespace(ns);
    E4XNameRecord* record = nameRecord();
    // An existing record is reused for a qualified name, and for a bare one while it carries a
    // notification function. Only a bare name without a function goes back to the plain String
    // form.
    if (record && !(bare && isNullAtom(record->notification()))) {
        record->setName(gc(), localName, ns);
        return;
    }
    if (bare)
        setNameWord(reinterpret_cast<uintptr_t>(localName));
    else
        attachNameRecord(E4XNameRecord::create(gc(), localName, ns));
}

void E4XNode::storeNameFrom(OxmCore* core, const Multiname& name)
{
    storeName(core, name.name(), name.getNamespace(0));
}

// ---- Small tree queries. ----

void E4XNode::detachChildAt(uint32_t index)
{
    E4XNode* child = childAt(index);
    if (!child)
        return;
    // The parent is cleared while the child is at hand; removeChildAt does not promise to do it.
    child->setParent(nullptr);
    removeChildAt(index);
}

static bool hasElementChild(const E4XNode* node)
{
    // Each listed child is dereferenced, so an empty slot opened during insertion must be filled
    // before this runs.
    for (uint32_t i = 0, n = node->childCount(); i < n; ++i) {
        if (node->childAt(i)->getKind() == E4XNode::kElement)
            return true;
    }
    return false;
}

// True for an element without child elements, an empty one included, and for text and attributes.
// A comment or processing instruction has neither simple nor complex content, so the two tests are
// not opposites.
bool E4XNode::hasSimpleContent() const
{
    return !isKind(kCommentOrPI) && !hasElementChild(this);
}

bool E4XNode::hasComplexContent() const
{
    return getKind() == kElement && hasElementChild(this);
}

int32_t E4XNode::childIndex() const
{
    // An attribute has a parent too, but is not among its children, so the search is skipped.
    // Other nodes are found by identity, in time proportional to their position.
    if (!m_parent || getKind() == kAttribute)
        return -1;
    for (uint32_t i = 0, n = m_parent->childCount(); i < n; ++i) {
        if (m_parent->childAt(i) == this)
            return int32_t(i);
    }
    return -1;
}

String* E4XNode::kindName(OxmCore* core) const
{
    switch (getKind()) {
    case kAttribute:
        return CoreStrings::of(core).internConstantString("attribute");
    case kText:
    case kCDATA:
        return CoreStrings::of(core).internConstantString("text");
    case kComment:
        return CoreStrings::of(core).internConstantString("comment");
    case kProcessingInstruction:
        return CoreStrings::of(core).internConstantString("processing-instruction");
    case kElement:
        return CoreStrings::of(core).internConstantString("element");
    default:
        return nullptr;
    }
}

} // namespace qorex
