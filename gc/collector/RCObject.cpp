/*
 * Keeps an object's count word in step with its collector's zero-count table, from construction to
 * destruction.
 */
#include "gc/collector/RCObject.h"

#include "gc/collector/ZeroCountTable.h"

namespace KKgc {

namespace {

ZeroCountTable& tableOf(const RCObject* object)
{
    return pageHeaderOf(object)->gc->zeroCountTable();
}

} // namespace

RCObject::RCObject()
    : m_countWord(1)
{
    tableOf(this).add(this, m_countWord);
}

RCObject::~RCObject()
{
    if (m_countWord & kInTable)
        tableOf(this).remove(this, tableIndex());
    // A zero word turns later incRef and decRef calls into no-ops.
    m_countWord = 0;
}

void RCObject::leaveTable(uint32_t word)
{
    tableOf(this).remove(this, (word & kIndexMask) >> kIndexShift);
    // This also stores the increment, which incRef made only in its copy.
    m_countWord = word & ~(kInTable | kIndexMask);
}

void RCObject::enterTable()
{
    tableOf(this).add(this, m_countWord);
}

} // namespace KKgc
