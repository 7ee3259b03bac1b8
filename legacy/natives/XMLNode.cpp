/*
 * Keeps the counts, the marking and the text of the XML node records in order. The link setters
 * take a count on the new target, store it, run the barrier and only then drop the old target; the
 * destructor gives back the counts still held. The child list and the parent and sibling links are
 * set separately, so a caller has to update all of them to keep a tree consistent. The lookups at
 * the end lead from a script object to its record.
 */
#include "legacy/natives/XMLNode.h"

#include "gc/collector/GC.h"
#include "legacy/formats/XMLTokenizer16.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/XmlPayloads.h"

#include <utility>

namespace legacy {

namespace {

void retain(TV2XMLNode* node)
{
    if (node)
        node->incRef();
}

void release(TV2XMLNode* node)
{
    if (node)
        node->decRef();
}

} // namespace

TV2XMLNode* TV2XMLNode::make(ScriptHeap& heap, uint8_t type)
{
    return new (&heap.collector(), KKgc::GC::kExactlyTraced) TV2XMLNode(heap, type);
}

TV2XMLNode::TV2XMLNode(ScriptHeap& heap, uint8_t type)
    : HeapCell(heap)
    , m_type(type)
{
}

TV2XMLNode::~TV2XMLNode()
{
    // When this is false, no count is given back for any of the references below.
    if (!releasesReferences())
        return;
    releaseUnlessDying(m_parent);
    releaseUnlessDying(m_previous);
    releaseUnlessDying(m_next);
    for (TV2XMLNode* child : m_children)
        releaseUnlessDying(child);
    m_attributes.release();
    m_childNodes.release();
    m_scriptObject.release();
}

// A new member that refers to a heap cell has to be marked here and released in the destructor.
// All children are marked in one pass, so the cursor is not used.
bool TV2XMLNode::gcTrace(KKgc::GC* gc, size_t)
{
    gc->markPointer(m_parent);
    gc->markPointer(m_next);
    gc->markPointer(m_previous);
    for (TV2XMLNode* child : m_children)
        gc->markPointer(child);
    RCScriptAtom::trace(gc, m_attributes);
    RCScriptAtom::trace(gc, m_childNodes);
    RCScriptAtom::trace(gc, m_scriptObject);
    return false;
}

void TV2XMLNode::setText(Text text, TextKind kind)
{
    m_text = std::move(text);
    // The cached parts derive from the name, so they go when a name arrives or is replaced. The
    // old kind has to be tested before it is overwritten below.
    if (kind == kName || m_textKind == kName)
        m_nameParts.reset();
    m_textKind = kind;
}

std::optional<std::u16string_view> TV2XMLNode::name() const
{
    if (m_textKind != kName)
        return std::nullopt;
    return m_text.view();
}

std::optional<std::u16string_view> TV2XMLNode::value(int32_t version)
{
    if (m_textKind == kEncodedValue) {
        // Works on a copy, as the source text is shared with other nodes. setValue then changes
        // the kind, so decoding happens once: "&amp;lt;" becomes "&lt;", and a second pass would
        // wrongly make it "<".
        std::u16string decoded(m_text.view());
        XMLTokenizer16::decodeEntities(decoded, version, false);
        setValue(std::move(decoded));
    }
    if (m_textKind != kValue)
        return std::nullopt;
    return m_text.view();
}

void TV2XMLNode::setName(std::u16string name)
{
    // The length is read before the move, which may leave the string empty.
    const auto length = uint32_t(name.size());
    setText(Text { std::make_shared<const std::u16string>(std::move(name)), 0, length }, kName);
}

void TV2XMLNode::setValue(std::u16string value)
{
    const auto length = uint32_t(value.size());
    setText(Text { std::make_shared<const std::u16string>(std::move(value)), 0, length }, kValue);
}

TV2XMLNode::NameParts& TV2XMLNode::nameParts()
{
    if (!m_nameParts)
        m_nameParts = std::make_unique<NameParts>();
    return *m_nameParts;
}

int64_t TV2XMLNode::indexOf(const TV2XMLNode* child) const
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i] == child)
            return int64_t(i);
    return -1;
}

void TV2XMLNode::insertChildAt(size_t index, TV2XMLNode* child)
{
    // The index may run from 0 to the number of children; that last value appends.
    retain(child);
    m_children.insert(m_children.begin() + ptrdiff_t(index), child);
    barrier();
}

void TV2XMLNode::eraseChildAt(size_t index)
{
    // The pointer is kept aside and released last, since the release may destroy the child.
    TV2XMLNode* child = m_children[index];
    m_children.erase(m_children.begin() + ptrdiff_t(index));
    release(child);
}

void TV2XMLNode::setParent(TV2XMLNode* parent)
{
    if (parent == m_parent)
        return;
    retain(parent);
    TV2XMLNode* old = m_parent;
    m_parent = parent;
    barrier();
    release(old);
}

void TV2XMLNode::setSiblings(TV2XMLNode* previous, TV2XMLNode* next)
{
    // Both new links are counted before the old ones are released, so passing a sibling that is
    // already linked cannot drop its last count in between.
    retain(previous);
    retain(next);
    TV2XMLNode* oldPrevious = std::exchange(m_previous, previous);
    TV2XMLNode* oldNext = std::exchange(m_next, next);
    barrier();
    release(oldPrevious);
    release(oldNext);
}

void TV2XMLNode::setAttributes(ScriptObject* attributes) { m_attributes.setObject(this, attributes); }

void TV2XMLNode::setChildNodes(ScriptObject* array) { m_childNodes.setObject(this, array); }

void TV2XMLNode::setScriptObject(ScriptObject* object) { m_scriptObject.setObject(this, object); }

TV2XMLDocument* TV2XMLDocument::make(ScriptHeap& heap)
{
    return new (&heap.collector(), KKgc::GC::kExactlyTraced) TV2XMLDocument(heap);
}

TV2XMLDocument::TV2XMLDocument(ScriptHeap& heap)
    : TV2XMLNode(heap, kElement)
{
    // With this kind both name() and value() answer none, although the type says element.
    setText(Text {}, kSourceText);
}

TV2XMLNode* xmlNodeOf(const ScriptObject* object)
{
    if (!object || (object->kind() != kXmlNodeKind && object->kind() != kXmlDocumentKind))
        return nullptr;
    return static_cast<TV2XMLNode*>(object->nativeCell());
}

TV2XMLDocument* xmlDocumentOf(const ScriptObject* object)
{
    if (!object || object->kind() != kXmlDocumentKind)
        return nullptr;
    TV2XMLNode* node = static_cast<TV2XMLNode*>(object->nativeCell());
    // The object's kind alone does not settle it; the record must also report itself a document
    // before the downcast.
    return node && node->isDocument() ? static_cast<TV2XMLDocument*>(node) : nullptr;
}

} // namespace legacy
