// The agent's view of stack frames: their variables, names resolved in a
// frame, and assignment to frame variables.

#include "player/vm/debugger/VmDebuggerAgent.h"

#include "player/vm/debugger/EvaluationGuard.h"
#include "player/vm/debugger/MemberWalk.h"
#include "player/vm/debugger/QualifiedNames.h"
#include "player/vm/debugger/ValueRecords.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/debugger/DebugFrame.h"
#include "vm/core/debugger/RegisterNames.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/envops/EnvOps.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <vector>

namespace coreplayer {

using namespace qorex;

namespace {

constexpr uint32_t kNoFrame = 0xFFFFFFFF;

// The declared names of a frame's registers, in collected memory (the
// pointer stays on the stack, which the collector scans).
struct FrameNames {
    FrameNames(OxmCore* core, DebugFrame* frame, const DebuggerCodeModel* model)
    {
        MethodInfo* method = frame->entry()->method();
        if (!method || !model)
            return;
        parameters = model->parameterCount(method);
        count = model->registerCount(method);
        if (count <= 0)
            return;
        names = static_cast<String**>(
            core->gc()->alloc(size_t(count) * sizeof(String*), KKgc::GC::kZero | KKgc::GC::kContainsPointers));
        collectRegisterNames(method, names, count);
    }
    // Register 'reg' as shown; empty when it has no declared name.
    std::string at(int32_t reg) const { return reg >= 0 && reg < count && names[reg] ? utf8Text(names[reg]) : std::string(); }

    String** names = nullptr;
    int32_t count = 0;
    int32_t parameters = 0;
};

// The frame's scope chain, outermost first: its method's outer scopes,
// then its own scope stack. The frame keeps them alive while it is stopped.
std::vector<Atom> frameScopeChain(DebugFrame* frame, const DebuggerCodeModel* model)
{
    std::vector<Atom> scopes;
    CallStackEntry* entry = frame->entry();
    MethodEnv* env = entry->env();
    if (ScopeChain* chain = env ? env->scope() : nullptr)
        for (int32_t i = 0; i < chain->size(); ++i)
            scopes.push_back(chain->getScope(i));
    if (model && entry->method() && entry->registers()) {
        for (int32_t i = 0, n = model->scopeCapacity(entry->method()); i < n; ++i) {
            Atom scope = model->readScope(*entry, i);
            if (isNullOrUndefinedAtom(scope))
                break;
            scopes.push_back(scope);
        }
    }
    return scopes;
}

} // namespace

void VmDebuggerAgent::writeFrame(legacy::ByteBuffer& out, int32_t index)
{
    // A missing frame is written as none.
    DebugFrame* frame = index >= 0 ? frameAt(index) : nullptr;
    if (!frame) {
        out.writeU32LE(kNoFrame);
        return;
    }
    // The index and a zero word.
    out.writeU32LE(uint32_t(index));
    out.writeU32LE(0);
    // The frame's id: its index as an interned text.
    PlayerOxmCore* c = playerCore();
    RecordWriter records(c, m_exported, this, out);
    Atom frameText = c->strings().internString(c->intToString(index))->toAtom();
    uint32_t frameId = records.idOf(frameText);
    records.value(frameId, "frame", 0, frameText);
    // Its receiver as "this".
    Atom self;
    if (frame->receiver(&self) && self != kUndefinedAtom)
        records.value(frameId, "this", 0, self);
    // Locals under their declared names; "undefined" and unnamed ones are left out.
    FrameNames names(c, frame, codeModel());
    Atom* values;
    int32_t count;
    if (frame->locals(&values, &count)) {
        for (int32_t i = 0; i < count; ++i) {
            std::string name = names.at(names.parameters + 1 + i);
            if (!name.empty() && name != "undefined")
                records.value(frameId, name, 0, values[i]);
        }
    }
    // The arguments, with their count as "$arguments".
    if (frame->arguments(&values, &count)) {
        records.value(frameId, "$arguments", 0, c->intToAtom(count));
        for (int32_t i = 0; i < count; ++i)
            records.value(frameId, names.at(i + 1), 0, values[i]);
    }
    // The scope chain under "$scopechain".
    records.value(frameId, "$scopechain", 0, c->intToAtom(0));
    ScopeChainWriter scopes(records, frameId);
    for (Atom scope : frameScopeChain(frame, codeModel()))
        scopes.offer(scope);
}

VmDebuggerAgent::Resolved VmDebuggerAgent::findMember(Atom object, const std::string& name)
{
    MemberFinder finder(name);
    WalkContext cx {playerCore(), m_exported, this};
    // Enumerating a proxy's properties runs its code.
    EvaluationGuard guard(playerCore(), m_getterTimeoutMs);
    ExceptionFrame frame(playerCore());
    try {
        walkMembers(cx, finder, 0, object, true, false);
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    return {finder.result(), finder.name()};
}

VmDebuggerAgent::Resolved VmDebuggerAgent::resolveFrameName(int32_t frameIndex, const std::string& name)
{
    PlayerOxmCore* c = playerCore();
    Multiname multiname;
    DebugFrame* frame = frameIndex >= 0 ? frameAt(frameIndex) : nullptr;
    MethodEnv* env = frame ? frame->entry()->env() : nullptr;
    if (!env || !parseQualifiedName(c, m_exported, name, multiname))
        return {kUndefinedAtom, name};
    ScopeChain* chain = env->scope();
    // A lookup through the method's scope; a throw counts as not found.
    if (chain) {
        ExceptionFrame lookup(c);
        try {
            Atom holder = EnvOps::findProperty(env, chain, nullptr, 0, multiname, true, -1);
            if (isObjectAtom(holder))
                return {holder, name};
        } catch (const ScriptException&) {
            lookup.beginCatch();
        }
    }
    // The members of the global object of the script that defines the name.
    ScriptEnv* script = nullptr;
    {
        ExceptionFrame lookup(c);
        try {
            script = c->builtins()->domains().findScriptEnvByMultiname(env->bytecodeEnv(), multiname);
        } catch (const ScriptException&) {
            lookup.beginCatch();
        }
    }
    if (script && script->global()) {
        Resolved found = findMember(script->global()->toAtom(), name);
        if (found.holder != kUndefinedAtom)
            return found;
    }
    // The objects of the frame's scope chain, innermost first, through one finder.
    MemberFinder finder(name);
    WalkContext cx {c, m_exported, this};
    std::vector<Atom> scopes = frameScopeChain(frame, codeModel());
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
        Atom scope = *it;
        if (!isObjectAtom(scope))
            continue;
        ExceptionFrame walk(c);
        try {
            walkMembers(cx, finder, 0, scope, true, false);
        } catch (const ScriptException&) {
            walk.beginCatch();
        }
    }
    if (finder.found())
        return {finder.result(), finder.name()};
    return {kUndefinedAtom, name};
}

// Frame 0's local, else its argument, of that declared name; a value whose
// text is "undefined" is not stored. May raise the coercion error of a
// typed parameter (nothing is stored then).
bool VmDebuggerAgent::setFrameVariable(const std::string& name, Atom value)
{
    DebugFrame* frame = frameAt(0);
    if (!frame || value == kUndefinedAtom || (isStringAtom(value) && utf8Text(atomPointer<String>(value)) == "undefined"))
        return false;
    FrameNames names(playerCore(), frame, codeModel());
    Atom* values;
    int32_t count;
    if (frame->locals(&values, &count)) {
        for (int32_t i = 0; i < count; ++i)
            if (names.at(names.parameters + 1 + i) == name && frame->setLocal(i, value))
                return true;
    }
    if (frame->arguments(&values, &count)) {
        for (int32_t i = 0; i < count; ++i)
            if (names.at(i + 1) == name && frame->setArgument(i, value))
                return true;
    }
    return false;
}

} // namespace coreplayer
