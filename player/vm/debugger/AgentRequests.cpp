// The tool's requests on values: read, assign, call, operators. Script code
// they run is under the EvaluationGuard and inside exception frames.

#include "player/vm/debugger/VmDebuggerAgent.h"

#include "player/vm/debugger/EvaluationGuard.h"
#include "player/vm/debugger/MemberWalk.h"
#include "player/vm/debugger/QualifiedNames.h"
#include "player/vm/debugger/ValueRecords.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/helpers/ExecHelpers.h"

#include <strings.h>

namespace coreplayer {

using namespace qorex;

// Gives the pending exception's value as a string atom. Callers run it after beginCatch on their
// own frame. Converting an object can run script code that throws again, so the conversion has its
// own frame and falls back to the empty string. setValue relies on a string coming back, as it
// casts the atom to String.
Atom VmDebuggerAgent::thrownValueText()
{
    PlayerOxmCore* c = playerCore();
    Exception* e = c->errors().pendingException();
    // Read before the conversion starts, because a second throw there could replace the pending
    // exception. With nothing pending, the text is that of undefined.
    Atom value = e ? e->atom() : kUndefinedAtom;
    ExceptionFrame frame(c);
    try {
        return c->atomToString(value)->toAtom();
    } catch (const ScriptException&) {
        frame.beginCatch();
        return c->strings().emptyString()->toAtom();
    }
}

// Reads a property through normal dispatch, so a getter runs. On a throw it sets kThrew in the
// flags, leaving the other bits, and returns the thrown value's text in place of the member's
// value. A holder without a toplevel or a name that does not parse gives undefined with the flags
// untouched.
Atom VmDebuggerAgent::evaluateMember(Atom holder, const std::string& name, uint32_t* flags)
{
    PlayerOxmCore* c = playerCore();
    Multiname multiname;
    Toplevel* toplevel = toplevelOf(holder);
    if (!toplevel || !parseQualifiedName(c, m_exported, name, multiname))
        return kUndefinedAtom;
    EvaluationGuard guard(c, m_getterTimeoutMs);
    ExceptionFrame frame(c);
    try {
        return toplevel->getProperty(holder, multiname, toplevel->vtableOf(holder));
    } catch (const ScriptException&) {
        frame.beginCatch();
        *flags |= MemberFlag::kThrew;
        // The guard is still in scope here, so a toString run for the text is also under the
        // getter time limit.
        return thrownValueText();
    }
}

// Writes the members as records under the value's own id, which idOf supplies. A namespace has
// just its uri and prefix; other values that are not objects write nothing.
void VmDebuggerAgent::writeMembers(RecordWriter& records, Atom value, uint32_t flags)
{
    PlayerOxmCore* c = playerCore();
    uint32_t id = records.idOf(value);
    if (isNamespaceAtom(value)) {
        Namespace* ns = atomPointer<Namespace>(value);
        records.value(id, "uri", 0, ns->uri() ? ns->uri()->toAtom() : kNullStringAtom);
        records.value(id, "prefix", 0, ns->prefix());
        return;
    }
    if (!isObjectAtom(value))
        return;
    MemberWriter writer(records);
    WalkContext cx {c, m_exported, this};
    ExceptionFrame frame(c);
    try {
        // Functions are included unless kNoFunctions is set, hence the negation. A throw ends the
        // walk, and the request still returns normally.
        walkMembers(cx, writer, id, value, !(flags & GetValueFlag::kNoFunctions), flags & GetValueFlag::kClassMarkers);
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
}

// Writes one record for the named value, then its members on request. A parent id of 0 means frame
// 0, otherwise the id is turned back into a value. An empty name asks for the parent itself. A
// name that cannot be resolved still gets a record, with the value undefined.
void VmDebuggerAgent::getValue(legacy::ByteBuffer& out, uint32_t parentId, const std::string& name, uint32_t flags)
{
    PlayerOxmCore* c = playerCore();
    RecordWriter records(c, m_exported, this, out);
    Atom value = kUndefinedAtom;
    uint32_t recordFlags = 0;
    // The name "this" is matched without regard to case, so "This" also gives the receiver.
    if (parentId == 0) {
        // Frame 0: its receiver, or a name resolved there.
        if (strcasecmp(name.c_str(), "this") == 0) {
            value = frameThis(0);
        } else {
            Resolved found = resolveFrameName(0, name);
            if (found.holder != kUndefinedAtom)
                value = evaluateMember(found.holder, found.name, &recordFlags);
        }
    } else {
        Atom parent = valueOfId(parentId);
        if (isNamespaceAtom(parent)) {
            // A namespace's "uri" and "prefix".
            Namespace* ns = atomPointer<Namespace>(parent);
            if (name == "uri")
                value = ns->uri() ? ns->uri()->toAtom() : kNullStringAtom;
            else if (name == "prefix")
                value = ns->prefix();
            else if (name.empty())
                value = parent;
        } else if (isObjectAtom(parent)) {
            // A member is evaluated only when asked to.
            if (name.empty()) {
                // The parent itself needs no kEvaluate, as no script code runs to obtain it. A
                // named member without that flag is written as undefined.
                value = parent;
            } else if (flags & GetValueFlag::kEvaluate) {
                Resolved found = findMember(parent, name);
                // When the walk does not find the member, the parent itself is asked, so the
                // property lookup still gets a chance to answer.
                Atom holder = found.holder != kUndefinedAtom ? found.holder : parent;
                value = evaluateMember(holder, found.name, &recordFlags);
            }
        }
    }
    // The value's record, and its members when asked for.
    records.value(parentId, name, recordFlags, value);
    // After a throw the value is just the exception's text, so there are no members of the
    // requested value to list.
    if ((flags & GetValueFlag::kMembers) && !(recordFlags & MemberFlag::kThrew))
        writeMembers(records, value, flags);
}

// Assigns a parsed value to a member of the parent, or to a variable of frame 0 when the parent id
// is 0. The result separates three outcomes: assigned, threw with a text, or neither, as for a
// parent that is not an object or a name that does not parse.
SetValueResult VmDebuggerAgent::setValue(uint32_t parentId, const std::string& name, const TypedValue& value)
{
    PlayerOxmCore* c = playerCore();
    SetValueResult result;
    Atom converted = parseTypedValue(value);
    Atom parent = parentId ? valueOfId(parentId) : kUndefinedAtom;
    if (parentId && !isObjectAtom(parent))
        return result;
    Resolved found = parentId ? findMember(parent, name) : Resolved {kUndefinedAtom, name};
    // With a parent id this is an object in either case, since the check above has turned away
    // other parents. With id 0 it stays undefined and is not used.
    Atom holder = found.holder != kUndefinedAtom ? found.holder : parent;
    ExceptionFrame frame(c);
    try {
        if (!parentId) {
            // Frame 0's local or argument of that name.
            result.assigned = setFrameVariable(name, converted);
        } else {
            // Through the holder's dispatch table, as a setter runs it.
            Multiname multiname;
            Toplevel* toplevel = toplevelOf(holder);
            if (toplevel && parseQualifiedName(c, m_exported, found.name, multiname)) {
                EvaluationGuard guard(c, m_setterTimeoutMs);
                toplevel->setProperty(holder, multiname, converted, toplevel->vtableOf(holder));
                // Set after the call returns, so a setter that throws leaves it as it was.
                result.assigned = true;
            }
        }
    } catch (const ScriptException&) {
        frame.beginCatch();
        result.threw = true;
        result.thrownText = utf8Text(atomPointer<String>(thrownValueText()));
    }
    return result;
}

// Calls or constructs a named function and writes the result under the target's id. When no holder
// is found or the name does not parse, nothing is called and the record holds undefined without
// the kThrew flag.
void VmDebuggerAgent::callFunction(legacy::ByteBuffer& out, int32_t frameIndex, const TypedValue& target,
                                       const std::string& name, const TypedValue* args, int32_t argc, bool construct)
{
    PlayerOxmCore* c = playerCore();
    RecordWriter records(c, m_exported, this, out);
    // The function on the target, else the name in the frame (whose
    // holder becomes the receiver), else the target itself.
    Atom givenTarget = parseTypedValue(target);
    // A target whose atom word is at or below kUndefinedAtom counts as not given, and the name is
    // then looked up in the frame.
    Resolved found = givenTarget > kUndefinedAtom ? findMember(givenTarget, name) : resolveFrameName(frameIndex, name);
    Atom holder = isObjectAtom(found.holder) ? found.holder : givenTarget;
    if (argc < 0)
        argc = 0;
    // The receiver, then the arguments.
    ArgumentBlock block(c->gc(), argc);
    Atom* argv = block.argv();
    // The bound is inclusive because the receiver takes a slot too: with argc 2 the slots are
    // argv[0] for the receiver and argv[1] and argv[2] for the arguments. All are filled before
    // parsing begins, so none is left unset meanwhile.
    for (int32_t i = 0; i <= argc; ++i)
        argv[i] = kUndefinedAtom;
    argv[0] = holder;
    for (int32_t i = 0; i < argc; ++i)
        argv[i + 1] = parseTypedValue(args[i]);
    // The call or construction; a throw gives the thrown value as text.
    Atom result = kUndefinedAtom;
    uint32_t flags = 0;
    Multiname multiname;
    Toplevel* toplevel = toplevelOf(holder);
    if (toplevel && parseQualifiedName(c, m_exported, found.name, multiname)) {
        // A timeout of 0 makes the guard use the player's own script time limit instead of a
        // debugger one.
        EvaluationGuard guard(c, 0);
        ExceptionFrame frame(c);
        try {
            DispatchTable* vtable = toplevel->vtableOf(holder);
            if (construct) {
                result = ExecHelpers::constructPropertyByBinding(toplevel, multiname, argc, argv, vtable);
            } else {
                // Looked up inside the try block, so a throw from the name lookup is reported like
                // one from the function itself.
                Binding b = ExecHelpers::getBinding(toplevel, vtable->traits(), multiname);
                result = ExecHelpers::callPropertyByBinding(toplevel, holder, multiname, argc, argv, vtable, b);
            }
        } catch (const ScriptException&) {
            frame.beginCatch();
            flags = MemberFlag::kThrew;
            result = thrownValueText();
        }
    }
    // The record hangs under the target as given, even when the function was found on another
    // holder.
    records.value(records.idOf(givenTarget), name, flags, result);
}

// Applies is, instanceof, in or as to two parsed values. The answer is one record with parent 0
// and an empty name.
void VmDebuggerAgent::evalOperator(legacy::ByteBuffer& out, uint8_t op, const TypedValue& left, const TypedValue& right)
{
    PlayerOxmCore* c = playerCore();
    RecordWriter records(c, m_exported, this, out);
    Atom a = parseTypedValue(left);
    Atom b = parseTypedValue(right);
    Atom result = kUndefinedAtom;
    uint32_t flags = 0;
    // The right operand supplies the toplevel when it is an object; otherwise the left one is
    // tried.
    Toplevel* toplevel = toplevelOf(isObjectAtom(b) ? b : a);
    // A number above As skips the switch, and the record holds undefined without kThrew.
    if (toplevel && op <= uint8_t(DebugOperator::As)) {
        EvaluationGuard guard(c, 0);
        ExceptionFrame frame(c);
        try {
            switch (DebugOperator(op)) {
            case DebugOperator::Is:
                result = booleanAtom(c->isType(a, toplevel->toClassITraits(b)));
                break;
            case DebugOperator::InstanceOf:
                result = booleanAtom(toplevel->instanceOf(a, b));
                break;
            case DebugOperator::In:
                result = toplevel->inOperator(a, b);
                break;
            case DebugOperator::As:
                // Unlike Is, this gives the left value itself or null, not a Boolean.
                result = c->isType(a, toplevel->toClassITraits(b)) ? a : kNullObjectAtom;
                break;
            }
        } catch (const ScriptException&) {
            frame.beginCatch();
            flags = MemberFlag::kThrew;
            result = thrownValueText();
        }
    }
    records.value(0, "", flags, result);
}

} // namespace coreplayer
