#include "player/display/actions/ActionContext.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueStack.h"
#include "player/display/actions/LegacyActions.h"

namespace coreplayer {

ActionContext::ActionContext(LegacyActions& runtime, uint32_t localCount)
    : m_runtime(runtime)
    , m_previous(runtime.currentContext())
    , m_version(runtime.contentVersion())
    , m_actionList(std::make_unique<ActionList>())
{
    if (localCount > 0) {
        m_localBlock = int32_t(runtime.localStack().reserve(localCount));
        m_localBlockSize = localCount;
    }
}

ActionContext::~ActionContext()
{
    // The local block, then the register block, from the top of their stacks.
    if (m_localBlock >= 0)
        m_runtime.localStack().release(m_localBlockSize);
    if (m_registerBlock >= 0)
        m_runtime.registerStack().release(m_registerCount);
}

bool ActionContext::reserveRegisters(uint8_t count)
{
    if (m_registerBlock >= 0 || count == 0)
        return false;
    m_registerBlock = int32_t(m_runtime.registerStack().reserve(count));
    m_registerCount = count;
    return true;
}

const legacy::ScriptAtom* ActionContext::registerAt(uint8_t i) const
{
    return m_registerBlock >= 0 && i < m_registerCount ? m_runtime.registerStack().at(uint32_t(m_registerBlock) + i) : nullptr;
}

bool ActionContext::setRegister(uint8_t i, const legacy::ScriptAtom& value)
{
    return m_registerBlock >= 0 && i < m_registerCount && m_runtime.registerStack().set(uint32_t(m_registerBlock) + i, value);
}

const legacy::ScriptAtom* ActionContext::localAt(uint32_t i) const
{
    return m_localBlock >= 0 && i < m_localBlockSize ? m_runtime.localStack().at(uint32_t(m_localBlock) + i) : nullptr;
}

bool ActionContext::setLocal(uint32_t i, const legacy::ScriptAtom& value)
{
    return m_localBlock >= 0 && i < m_localBlockSize && m_runtime.localStack().set(uint32_t(m_localBlock) + i, value);
}

legacy::ScriptObject* ActionContext::locals()
{
    if (!m_locals && m_makeLocals) {
        legacy::ScriptObject* object = m_runtime.heap().makeObject(0);
        object->setFlags(object->flags() | legacy::ScriptObject::kIsActivation);
        m_locals = object;
    }
    return m_locals;
}

} // namespace coreplayer
