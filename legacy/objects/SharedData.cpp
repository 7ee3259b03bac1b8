/*
 * Spreads the changed bit through shared-object data in two directions. A changed member passes it
 * down to the contents of the plain objects and Arrays it holds, while an object edited in place
 * passes it up through its owner links to the slots that hold it. Both walks use a pending list
 * and a set of visited objects, so cycles end and depth costs no call stack. The links live on the
 * held object, so the upward walk reaches only owners that were linked beforehand.
 */
#include "legacy/objects/SharedData.h"

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace legacy {

namespace {

// Other kinds of object get the bit on the slot that holds them, but their own members are not
// visited.
bool holdsContents(const ScriptObject& object) { return object.isPlainObject() || object.isArray(); }

// Every member of 'object' and of the plain objects and Arrays under it,
// each object once; an explicit stack, so deep data ends too.
void markContents(ScriptObject& first, std::unordered_set<const ScriptObject*>& seen)
{
    std::vector<ScriptObject*> pending { &first };
    while (!pending.empty()) {
        ScriptObject* object = pending.back();
        pending.pop_back();
        // An object reachable by two paths can be pending twice; the second time it is dropped
        // here.
        if (!seen.insert(object).second)
            continue;
        for (uint32_t i = 0; i < object->slotCount(); ++i) {
            ScriptVariable& slot = const_cast<ScriptVariable&>(object->slots()[i]);
            if (!slot.name)
                continue;
            slot.addFlags(ScriptVariable::kSharedChanged);
            ScriptObject* inner = slot.value.objectValue();
            if (inner && holdsContents(*inner))
                pending.push_back(inner);
        }
    }
}

} // namespace

bool isSharedData(const ScriptObject& object)
{
    return object.kind() == ScriptObject::kSharedDataKind || !object.sharedOwners().empty();
}

void linkSharedDataOwner(ScriptObject& held, ScriptObject& owner)
{
    std::vector<ScriptObjectHandle*>& owners = held.sharedOwnerLinks();
    ScriptObjectHandle* handle = owner.getHandle();
    if (std::find(owners.begin(), owners.end(), handle) == owners.end())
        owners.push_back(handle);
}

void unlinkSharedDataOwner(ScriptObject& held, const ScriptObject& owner)
{
    std::vector<ScriptObjectHandle*>& owners = held.sharedOwnerLinks();
    // Compares what each handle resolves to, so links to owners that have gone do not match and
    // stay in the list.
    owners.erase(std::remove_if(owners.begin(), owners.end(), [&](ScriptObjectHandle* h) { return h->resolve() == &owner; }),
        owners.end());
}

void markSharedDataMemberChanged(ScriptObject& object, std::string_view name)
{
    ScriptVariable* slot = object.findVariable(name);
    if (!slot)
        return;
    slot->addFlags(ScriptVariable::kSharedChanged);
    ScriptObject* inner = slot->value.objectValue();
    if (inner && holdsContents(*inner)) {
        // Starting with 'object' already seen keeps a cycle back to it from marking its other,
        // unchanged members.
        std::unordered_set<const ScriptObject*> seen { &object };
        markContents(*inner, seen);
    }
}

void markSharedDataMemberRemoved(ScriptObject& object, std::string_view name)
{
    // The kept member does not lengthen an Array: its length is put back
    // without the shrink that would delete the member again.
    const uint32_t length = object.isArray() ? object.getLength() : 0;
    // On an Array of length 3, removing "5" this way makes the length 6, and the code below puts 3
    // back.
    object.setMemberByName(name, ScriptAtom());
    if (ScriptVariable* slot = object.findVariable(name))
        slot->addFlags(ScriptVariable::kSharedChanged);
    if (!object.isArray() || object.getLength() == length)
        return;
    if (ScriptVariable* lengthSlot = object.findVariable("length")) {
        ScriptAtom kept;
        kept.setNumber(object.heap(), double(length));
        // Written straight into the slot, because a store by name would go through the Array
        // length handling.
        lengthSlot->value.set(&object, kept);
    }
}

std::vector<std::string> sharedDataRemovedFrom(const ScriptObject& object, uint32_t from)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < object.slotCount(); ++i) {
        const ScriptVariable& slot = object.slots()[i];
        const ScriptString* name = slot.name;
        // The sign is tested before the cast, since -1 as uint32_t would be 4294967295 and pass as
        // a high index.
        if (name && name->hasInteger && name->integer >= 0 && uint32_t(name->integer) >= from
            && (slot.attributes & ScriptVariable::kSharedChanged) && slot.value.plain().isUndefined())
            names.push_back(name->text);
    }
    return names;
}

void markSharedDataOwnersChanged(ScriptObject& object)
{
    std::unordered_set<const ScriptObject*> visited;
    std::vector<ScriptObject*> pending { &object };
    while (!pending.empty()) {
        ScriptObject* held = pending.back();
        pending.pop_back();
        std::vector<ScriptObjectHandle*>& owners = held->sharedOwnerLinks();
        // Links to owners that went are dropped here.
        owners.erase(std::remove_if(owners.begin(), owners.end(), [](ScriptObjectHandle* h) { return !h->resolve(); }), owners.end());
        // The links were pruned just above, so the handles still resolve. The loop runs over a
        // copy of the list.
        for (ScriptObjectHandle* handle : std::vector<ScriptObjectHandle*>(owners)) {
            ScriptObject* owner = handle->resolve();
            if (!visited.insert(owner).second)
                continue;
            for (uint32_t i = 0; i < owner->slotCount(); ++i) {
                ScriptVariable& slot = const_cast<ScriptVariable&>(owner->slots()[i]);
                if (slot.name && slot.value.objectValue() == held)
                    slot.addFlags(ScriptVariable::kSharedChanged);
            }
            // Queued in turn, so that the slots holding this owner are marked as well.
            pending.push_back(owner);
        }
    }
}

} // namespace legacy
