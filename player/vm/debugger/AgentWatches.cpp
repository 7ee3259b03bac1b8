// Watches on slots: set, removed, and compared at each line.

#include "player/vm/debugger/VmDebuggerAgent.h"

#include "player/vm/debugger/QualifiedNames.h"
#include "player/vm/debugger/WatchRecord.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/helpers/ExecHelpers.h"

#include <cmath>

namespace coreplayer {

using namespace qorex;

namespace {

// The kind reported back when a watch has been removed; the request for a removal is kind 0.
constexpr uint16_t kRemovedKind = 2;

// A Number slot boxes a new double at every read: numbers compare by value
// (NaN equal to NaN), everything else by atom word.
bool sameWatchedValue(Atom a, Atom b)
{
    if (a == b)
        return true;
    if (!isNumberAtom(a) || !isNumberAtom(b))
        return false;
    // Two reads of a slot holding 1.5 may give two boxes with different atom words; unboxed, both
    // are 1.5 and count as unchanged.
    double x = numberAtomValue(a);
    double y = numberAtomValue(b);
    return x == y || (std::isnan(x) && std::isnan(y));
}

} // namespace

// Names are compared by pointer, so the caller must pass an interned string. The object is the one
// the tool named, not the holder on which the slot was found.
WatchRecord* VmDebuggerAgent::findWatch(Atom object, String* name) const
{
    for (uint32_t i = 0; i < m_watches.length(); ++i) {
        WatchRecord* record = m_watches.get(i);
        if (record->object() == object && record->name() == name)
            return record;
    }
    return nullptr;
}

// Sets, replaces or removes the watch on an object's member. Kind 0 removes; odd kinds are
// refused, so 2 is accepted and 3 is not. Every refusal returns the default result and leaves the
// watch list unchanged.
WatchResult VmDebuggerAgent::setWatch(uint32_t objectId, const std::string& name, uint16_t kind, uint16_t watchId)
{
    PlayerOxmCore* c = playerCore();
    WatchResult result;
    String* interned = c->strings().internStringUTF8(name.data(), int32_t(name.size()));
    Atom object = valueOfId(objectId);
    if (!interned)
        return result;
    WatchRecord* record = findWatch(object, interned);
    // Removal.
    if (kind == 0) {
        if (!record)
            return result;
        result = {true, kRemovedKind, record->watchId()};
        m_watches.removeAt(uint32_t(m_watches.indexOf(record)));
        return result;
    }
    if ((kind & 1) || !isObjectAtom(object))
        return result;
    // Only a slot (variable or constant) of the holder can be watched.
    Resolved found = findMember(object, name);
    Atom holder = found.holder != kUndefinedAtom ? found.holder : object;
    Multiname multiname;
    if (!isObjectAtom(holder) || !parseQualifiedName(c, m_exported, found.name, multiname))
        return result;
    OxmObject* holderObject = atomPointer<OxmObject>(holder);
    Binding binding = kNoBinding;
    ExceptionFrame frame(c);
    try {
        binding = ExecHelpers::getBinding(holderObject->toplevel(), holderObject->traits(), multiname);
    } catch (const ScriptException&) {
        frame.beginCatch();
        return result;
    }
    if (!isSlotBinding(binding))
        return result;
    // An existing record is reused, so one object and name never hold two watches. The answer
    // carries the old watch id, which must be read before set overwrites it.
    if (record) {
        result = {true, kind, record->watchId()};
    } else {
        result = {true, 0, 0};
        record = WatchRecord::create(c->gc());
        m_watches.add(record);
    }
    uint32_t slot = bindingIndex(binding);
    // Object and name serve later searches, holder and slot serve the reads. Storing the present
    // value as the last one keeps the new watch from firing at once.
    record->set(watchId, object, interned, holder, slot, holderObject->getSlotAtom(slot));
    return result;
}

// Stores nothing, so the same change is reported on each call until refreshWatches runs or the
// value returns to the last one.
bool VmDebuggerAgent::watchChanged()
{
    for (uint32_t i = 0; i < m_watches.length(); ++i) {
        WatchRecord* record = m_watches.get(i);
        if (!sameWatchedValue(record->currentValue(), record->lastValue()))
            return true;
    }
    return false;
}

void VmDebuggerAgent::removeAllWatches()
{
    m_watches.clear();
}

// Makes the current values the ones that later checks compare with.
void VmDebuggerAgent::refreshWatches()
{
    for (uint32_t i = 0; i < m_watches.length(); ++i) {
        WatchRecord* record = m_watches.get(i);
        record->setLastValue(record->currentValue());
    }
}

} // namespace coreplayer
