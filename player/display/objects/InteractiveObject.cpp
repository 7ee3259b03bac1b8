/*
 * Implements the focus, tab order and accessibility properties that script reads and writes on a
 * display object. The tab index and focus rectangle live in the display node's auxiliary data, so
 * without a node their getters answer 0 and null, and valid values given to their setters are
 * dropped. The tab-enabled override and the accessibility object are held by the script object
 * itself. The two tab setters send an event only when the value that script can read changes.
 */
#include "player/display/objects/InteractiveObject.h"

#include "gc/collector/GC.h"
#include "player/display/node/SObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace coreplayer {

using namespace qorex;

namespace {

constexpr int32_t kNegativeParameter = 2027;
// Masks the two low option bits, which hold the focus rectangle's state.
constexpr uint8_t kFocusRectBits = 3;
constexpr uint8_t kFocusRectTrue = 1;
constexpr uint8_t kFocusRectFalse = 0;

}

InteractiveObject::InteractiveObject(DispatchTable* ivtable, OxmObject* delegate) : DisplayObject(ivtable, delegate) { }

InteractiveObject::~InteractiveObject() { m_accessibilityImplementation.clear(); }

bool InteractiveObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    DisplayObject::gcTrace(gc, cursor);
    gc->markPointer(m_accessibilityImplementation.get());
    return false;
}

void InteractiveObject::dispatchChange(const char* type) { dispatchSimpleEvent(this, core()->internConstantString(type), true, false); }

bool InteractiveObject::get_tabEnabled() { return LegacyMembers::read(m_legacy.tabEnabled, defaultTabEnabled()); }

void InteractiveObject::set_tabEnabled(bool value)
{
    // Read through the getter before the write, so the comparison includes the default: storing
    // true where the default already gave true sends no event.
    const bool before = get_tabEnabled();
    m_legacy.tabEnabled = value ? 1 : 0;
    if (before != value)
        dispatchChange("tabEnabledChange");
}

int32_t InteractiveObject::get_tabIndex() { return node() ? node()->aux().tabIndex : 0; }

void InteractiveObject::set_tabIndex(int32_t value)
{
    // -1 is the lowest index accepted. The range is tested before the node, so -2 raises the error
    // even on an object that has no node.
    if (value < -1)
        top()->throwRangeError(kNegativeParameter, core()->internConstantString("tabIndex"), core()->intToString(value));
    if (!node() || node()->aux().tabIndex == value)
        return;
    node()->setTabIndex(value);
    dispatchChange("tabIndexChange");
}

Atom InteractiveObject::get_focusRect()
{
    const uint8_t bits = node() ? uint8_t(node()->aux().optionBits & kFocusRectBits) : SObjectAuxiliaryData::kFocusRectUnset;
    if (bits & SObjectAuxiliaryData::kFocusRectUnset)
        return kNullObjectAtom;
    return booleanAtom((bits & kFocusRectTrue) != 0);
}

void InteractiveObject::set_focusRect(Atom value)
{
    if (!node())
        return;
    // No conversion is made: only the true atom turns the rectangle on, while a number such as 1
    // counts as false. Null and undefined return it to the unset state, which reads back as null.
    const uint8_t state = isNullOrUndefinedAtom(value) ? SObjectAuxiliaryData::kFocusRectUnset
                          : value == kTrueAtom         ? kFocusRectTrue
                                                       : kFocusRectFalse;
    node()->setFocusRect(state);
}

void InteractiveObject::set_softKeyboardInputAreaOfInterest(OxmObject* value) { m_softKeyboardInputAreaOfInterest.set(gc(), this, value); }

Atom InteractiveObject::get_accessibilityImplementation()
{
    return m_accessibilityImplementation.get() ? m_accessibilityImplementation.get()->atom() : kNullObjectAtom;
}

void InteractiveObject::set_accessibilityImplementation(Atom value)
{
    // A value that is not an object is stored as null without an error and reads back as the null
    // atom.
    m_accessibilityImplementation.set(gc(), this, isObjectAtom(value) ? atomPointer<OxmObject>(value) : nullptr);
}

} // namespace coreplayer
