#include "vm/builtins/e4x/E4XValueNodes.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/builtins/e4x/E4XNodeAllocation.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

using KKgc::GC;

E4XValueNode::E4XValueNode(E4XNode* parent, String* value) : E4XNode(parent)
{
    GC::writeBarrierRC(gc(), this, &m_value, value);
}

E4XValueNode::~E4XValueNode()
{
    releaseCountedSlot(&m_value);
}

bool E4XValueNode::gcTrace(GC* gc, size_t cursor)
{
    E4XNode::gcTrace(gc, cursor);
    gc->markPointer(m_value);
    return false;
}

void E4XValueNode::setValue(String* value)
{
    GC::writeBarrierRC(gc(), this, &m_value, value);
}

size_t E4XValueNode::bytesUsed(OxmCore* core) const
{
    size_t bytes = E4XNode::bytesUsed(core);
    if (m_value)
        bytes += m_value->bytesUsed();
    return bytes;
}

#define QX_E4X_VALUE_NODE_CREATE(Name) \
    Name* Name::create(OxmCore* core, E4XNode* parent, String* value) \
    { \
        return new (core->gc(), kE4XNodeAllocFlags) Name(parent, value); \
    }

QX_E4X_VALUE_NODE_CREATE(AttributeE4XNode)
QX_E4X_VALUE_NODE_CREATE(TextE4XNode)
QX_E4X_VALUE_NODE_CREATE(CDATAE4XNode)
QX_E4X_VALUE_NODE_CREATE(CommentE4XNode)
QX_E4X_VALUE_NODE_CREATE(PIE4XNode)

#undef QX_E4X_VALUE_NODE_CREATE

E4XValueNode* newE4XValueNode(OxmCore* core, uint32_t kind, E4XNode* parent, String* value)
{
    switch (kind) {
    case E4XNode::kAttribute:
        return AttributeE4XNode::create(core, parent, value);
    case E4XNode::kCDATA:
        return CDATAE4XNode::create(core, parent, value);
    case E4XNode::kComment:
        return CommentE4XNode::create(core, parent, value);
    case E4XNode::kProcessingInstruction:
        return PIE4XNode::create(core, parent, value);
    default:
        return TextE4XNode::create(core, parent, value);
    }
}

} // namespace qorex
