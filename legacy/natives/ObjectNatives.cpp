/*
 * Runs the built-in methods of Object and the call, apply and broadcastMessage natives, picked by
 * the call's id. The cases that read arguments convert those first, so script run by that
 * conversion is over before the method acts. Calls back into script, access checks and class
 * registration go through m_path, for which DirectCallPath gives the plain calls.
 */
#include "legacy/natives/CoreNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/natives/Preconversions.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "legacy/objects/ValueConversions.h"
#include "legacy/objects/ValueStack.h"

namespace legacy {

namespace {

using P = Preconversion;

// The member of 'object' itself named by 'name' (a primitive), or null.
const ScriptVariable* ownMember(NativeCall& call, const ScriptAtom& name)
{
    if (name.isUndefined() || name.isObject())
        return nullptr;
    // Relies on call() having returned already for a null `this`.
    return call.thisObject->findVariable(atomToCString(name, call.heap.rules()));
}

bool isNullish(const ScriptAtom& value) { return value.isUndefined() || value.isNull(); }

} // namespace

void DirectCallPath::callFunction(ScriptObject* function, ScriptObject* self, std::span<const ScriptAtom> args, ScriptAtom& result,
    ScriptTimeline* movie)
{
    // The qualifier is needed: unqualified, the name would find this member and the call would
    // recurse without end.
    legacy::callFunction(function, self, args, result, movie);
}

void DirectCallPath::callMethod(ScriptObject* object, std::string_view name, std::span<const ScriptAtom> args, ScriptAtom& result)
{
    legacy::callMethod(object, name, args, result);
}

void ObjectNatives::call(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    ScriptObject* self = call.thisObject;
    // Comes before the null check below, since converting needs no `this`.
    if (call.id == kConstructor) {
        const PreconvertedArgs<1> args(call, { P::Object });
        const bool given = args.has(0) && !isNullish(args[0]);
        if (call.isConstruct) {
            // A constructing call answers through call.thisObject, not the result; without a
            // usable argument `this` stays as it is.
            if (given && self && self->isPlainObject())
                call.thisObject = atomToObject(heap, args[0], heap.rules());
        } else if (given) {
            call.result = ScriptAtom::object(atomToObject(heap, args[0], heap.rules()));
        } else {
            call.result = ScriptAtom::object(heap.makeObject());
        }
        return;
    }
    // The cases below, and functionCall, functionApply and broadcastMessage, use `this` without
    // checking it again.
    if (!self)
        return;
    switch (call.id) {
    case kWatch: {
        // The third argument is handed on unconverted, so watch gets the user's value as it was
        // passed. Fewer than two arguments leave the result untouched; a bad name or callback
        // answers false.
        const PreconvertedArgs<3> args(call, { P::String, P::Object, P::None });
        if (args.given() < 2)
            return;
        ScriptObject* callback = args[1].objectValue();
        if (!args[0].isString() || args[0].stringValue().empty() || !callback || !callback->isFunction()) {
            call.result.setBoolean(false);
            return;
        }
        ScriptAtom name;
        name.setName(heap, args[0].stringValue());
        call.result.setBoolean(self->watch(name, args[1], args[2]));
        return;
    }
    case kUnwatch: {
        const PreconvertedArgs<1> args(call, { P::String });
        if (!args.has(0) || !args[0].isString())
            return;
        ScriptAtom name;
        name.setName(heap, args[0].stringValue());
        call.result.setBoolean(self->unwatch(name));
        return;
    }
    case kAddProperty: {
        const PreconvertedArgs<3> args(call, { P::String, P::Object, P::Object });
        if (args.given() < 3)
            return;
        if (!args[0].isString()) {
            call.result.setBoolean(false);
            return;
        }
        ScriptAtom name;
        name.setName(heap, args[0].stringValue());
        call.result.setBoolean(self->addProperty(name, args[1], args[2]));
        return;
    }
    case kValueOf:
        call.result = ScriptAtom::object(self);
        return;
    case kToString:
        call.result = heap.string(self->isFunction() ? "[type Function]" : "[object Object]");
        return;
    case kHasOwnProperty: {
        const PreconvertedArgs<1> args(call, { P::Primitive });
        const ScriptVariable* member = args.has(0) ? ownMember(call, args[0]) : nullptr;
        // A member flagged kRemovedByStore is still found by name but counts as absent.
        call.result.setBoolean(member && !(member->attributes & ScriptVariable::kRemovedByStore));
        return;
    }
    case kIsPropertyEnumerable: {
        const PreconvertedArgs<1> args(call, { P::Primitive });
        const ScriptVariable* member = args.has(0) ? ownMember(call, args[0]) : nullptr;
        call.result.setBoolean(member && !(member->attributes & ScriptVariable::kDontEnum));
        return;
    }
    case kIsPrototypeOf: {
        const PreconvertedArgs<1> args(call, { P::Object });
        // With no argument this reads undefined, so the walk is skipped and the answer is false.
        ScriptObject* object = args[0].objectValue();
        bool found = false;
        int walked = 0;
        // The walk starts one step up, at the object's prototype, and the kMaxPrototypes bound
        // ends it on a cyclic chain.
        for (ScriptObject* p = object ? object->getProto() : nullptr; p && walked < ScriptObject::kMaxPrototypes; p = p->getProto(), ++walked)
            if (p == self) {
                found = true;
                break;
            }
        call.result.setBoolean(found);
        return;
    }
    case kRegisterClass: {
        const PreconvertedArgs<2> args(call, { P::Primitive, P::Object });
        if (args.given() < 2)
            return;
        ScriptObject* constructor = args[1].objectValue();
        // Null or undefined passes and hands registerClass a null constructor; other values must
        // be functions.
        if (!isNullish(args[1]) && (!constructor || !constructor->isFunction())) {
            call.result.setBoolean(false);
            return;
        }
        call.result.setBoolean(m_path.registerClass(atomToCString(args[0], heap.rules()), constructor));
        return;
    }
    case kCall:
        functionCall(call);
        return;
    case kApply:
        functionApply(call);
        return;
    case kBroadcastMessage:
        broadcastMessage(call);
        return;
    default:
        return;
    }
}

namespace {

// The `this` of call and apply: the first argument as an object, else `_global`.
ScriptObject* thisArgument(NativeCall& call, const ScriptAtom& given)
{
    ScriptObject* object = call.args.empty() ? nullptr : atomToObject(call.heap, given, call.heap.rules());
    return object ? object : call.heap.global();
}

} // namespace

void ObjectNatives::functionCall(NativeCall& call)
{
    if (!call.thisObject->isFunction())
        return;
    const PreconvertedArgs<1> first(call, { P::Object });
    ScriptObject* self = thisArgument(call, first[0]);
    if (!m_path.canAccessObject(*self))
        return;
    // subspan(1) on an empty span is undefined behaviour, hence the test. f.call(o, 1, 2) passes
    // on {1, 2}, as given and not preconverted.
    const std::span<const ScriptAtom> rest = call.args.empty() ? call.args : call.args.subspan(1);
    m_path.callFunction(call.thisObject, self, rest, call.result, call.movie);
}

void ObjectNatives::functionApply(NativeCall& call)
{
    if (!call.thisObject->isFunction())
        return;
    const PreconvertedArgs<2> args(call, { P::Object, P::Object });
    ScriptObject* self = thisArgument(call, args[0]);
    if (!m_path.canAccessObject(*self))
        return;
    // The elements are held by a value stack (a root) while the call runs.
    ValueStack elements(call.heap);
    if (ScriptObject* array = args[1].objectValue()) {
        // The length is read once, so the number of arguments is settled before the first element
        // is fetched.
        const uint32_t length = array->getLength();
        for (uint32_t i = 0; i < length; ++i)
            elements.push(array->getElement(i));
    }
    // at(0) is asked for only when there is an element to point to; an empty or missing array
    // makes a call without arguments.
    const std::span<const ScriptAtom> list = elements.empty()
        ? std::span<const ScriptAtom>()
        : std::span<const ScriptAtom>(elements.at(0), elements.size());
    m_path.callFunction(call.thisObject, self, list, call.result, call.movie);
}

void ObjectNatives::broadcastMessage(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    const PreconvertedArgs<1> first(call, { P::String });
    ScriptObject* listeners = call.thisObject->getMember("_listeners").objectValue();
    // A call without arguments leaves first[0] undefined and ends here, so subspan(1) below has an
    // element to drop.
    if (!listeners || !first[0].isString())
        return;
    // A copy of its own, so the name does not depend on the heap string while listeners run
    // script.
    const std::string event(first[0].stringValue());
    const std::span<const ScriptAtom> rest = call.args.subspan(1);
    // Elements that give no object are skipped. A listener's own result is dropped, and pending
    // actions run before the next listener's turn. The result turns true with the first delivery
    // and is left untouched when there is none.
    auto deliver = [&](const ScriptAtom& element) {
        ScriptObject* listener = atomToObject(heap, element, heap.rules());
        if (!listener)
            return;
        ScriptAtom ignored;
        m_path.callMethod(listener, event, rest, ignored);
        m_path.runPendingActions();
        call.result.setBoolean(true);
    };
    if (broadcastWalksACopy(heap.contentVersion())) {
        // The value stack holds the elements, so a listener taken off the list by an earlier one
        // is still called.
        ValueStack copy(heap);
        const uint32_t length = listeners->getLength();
        for (uint32_t i = 0; i < length; ++i)
            copy.push(listeners->getElement(i));
        for (uint32_t i = 0; i < copy.size(); ++i)
            deliver(*copy.at(i));
        return;
    }
    // The live array: listeners added or removed by a call are seen.
    for (uint32_t i = 0; i < listeners->getLength(); ++i)
        deliver(listeners->getElement(i));
}

} // namespace legacy
