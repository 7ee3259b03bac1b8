/*
 * Copies the node pointers of an XML or XMLList value into temporary collector storage, so the
 * array does not follow later changes to the list.
 */
#include "vm/builtins/xml/XMLNodeSpan.h"

#include "gc/collector/GC.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLObject.h"

#include <cstring>

namespace qorex {

XMLNodeSpan::XMLNodeSpan(KKgc::GC* gc, Atom value) : m_gc(gc)
{
    XMLListObject* list = XMLListObject::fromAtom(value);
    XMLObject* xml = XMLObject::fromAtom(value);
    m_count = list ? list->count() : xml ? 1 : 0;
    // With no nodes nothing is allocated, and the null m_nodes tells the destructor that there is
    // no mark to release.
    if (m_count == 0)
        return;
    m_nodes = static_cast<E4XNode**>(gc->stackAlloc(m_count * sizeof(E4XNode*), &m_mark));
    for (uint32_t i = 0; i < m_count; ++i)
        m_nodes[i] = list ? list->nodeAt(i) : xml->node();
}

XMLNodeSpan::~XMLNodeSpan()
{
    if (!m_nodes)
        return;
    std::memset(static_cast<void*>(m_nodes), 0, m_count * sizeof(E4XNode*));
    m_gc->stackRelease(m_mark);
}

} // namespace qorex
