#pragma once
// One running activation of legacy code: its block of registers on the
// register stack, its block of locals (the call's arguments, in order) on
// the local stack, the objects it keeps (locals, this), its scope chain and
// constant pool, the action list it owns (a function body, construct
// actions) and the content version whose rules it follows.
//
// Made with the runtime's current context as its previous one and pushed
// on the runtime (LegacyActions::pushActionContext); popping deletes it,
// which releases its local block and then its register block from the top
// of their stacks: contexts end last made first, so the blocks do too.

#include "legacy/objects/ScopeChainNode.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "player/display/timeline/ActionList.h"

#include <cstdint>
#include <memory>

namespace legacy {
class ConstantPool;
class ScriptAtom;
class ScriptObject;
} // namespace legacy

namespace coreplayer {

class LegacyActions;

class ActionContext {
public:
    // Reserves 'localCount' entries on the runtime's local stack.
    ActionContext(LegacyActions& runtime, uint32_t localCount);
    ~ActionContext();
    ActionContext(const ActionContext&) = delete;
    ActionContext& operator=(const ActionContext&) = delete;

    ActionContext* previous() const { return m_previous; }

    // ---- Blocks ----
    // Indexes of the blocks in their stacks; -1 when the context has none.
    int32_t registerBlock() const { return m_registerBlock; }
    int32_t localBlock() const { return m_localBlock; }
    uint8_t registerCount() const { return m_registerCount; }
    uint32_t localBlockSize() const { return m_localBlockSize; }
    // Reserves the register block (once); false when it has one.
    bool reserveRegisters(uint8_t count);
    // Register i; null past the block or without one.
    const legacy::ScriptAtom* registerAt(uint8_t i) const;
    bool setRegister(uint8_t i, const legacy::ScriptAtom& value);
    // Local i (argument i of a call); null past the block.
    const legacy::ScriptAtom* localAt(uint32_t i) const;
    bool setLocal(uint32_t i, const legacy::ScriptAtom& value);

    // ---- What the activation keeps ----
    // The locals object: made (a plain object marked as an activation) on
    // first use while making locals is allowed; else null.
    legacy::ScriptObject* locals();
    void setMakeLocals(bool on) { m_makeLocals = on; }
    legacy::ScriptObject* thisObject() const { return m_this; }
    void setThisObject(legacy::ScriptObject* object) { m_this = object; }
    const legacy::ScopeChainNode::Ptr& scopeChain() const { return m_scopeChain; }
    void setScopeChain(legacy::ScopeChainNode::Ptr chain) { m_scopeChain = std::move(chain); }
    const std::shared_ptr<legacy::ConstantPool>& constantPool() const { return m_constantPool; }
    void setConstantPool(std::shared_ptr<legacy::ConstantPool> pool) { m_constantPool = std::move(pool); }
    // The list of blocks the context owns (a new empty one at first).
    ActionList& actionList() { return *m_actionList; }
    void setActionList(std::unique_ptr<ActionList> list) { m_actionList = std::move(list); }

    // The content version whose rules the running code follows.
    int32_t version() const { return m_version; }
    void setVersion(int32_t version) { m_version = version; }
    uint8_t contextFlag() const { return m_contextFlag; }
    void setContextFlag(uint8_t flag) { m_contextFlag = flag; }

private:
    LegacyActions& m_runtime;
    ActionContext* m_previous;
    int32_t m_registerBlock = -1;
    int32_t m_localBlock = -1;
    uint32_t m_localBlockSize = 0;
    uint8_t m_registerCount = 0;
    bool m_makeLocals = true;
    uint8_t m_contextFlag = 0;
    int32_t m_version;
    std::unique_ptr<ActionList> m_actionList;
    legacy::ScriptObjectRoot m_locals;
    legacy::ScriptObjectRoot m_this;
    legacy::ScopeChainNode::Ptr m_scopeChain;
    std::shared_ptr<legacy::ConstantPool> m_constantPool;
};

} // namespace coreplayer
