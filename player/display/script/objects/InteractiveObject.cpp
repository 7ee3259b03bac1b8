/*
 * Keeps script-set input properties in two places: the tab index and focus rectangle are passed to
 * the display node, while the Boolean members and the object references stay in this object. Reads
 * of a Boolean go through the node when there is one and fall back to the stored member. The tab
 * setters compare with the current value first, so the change events go out only on a real change
 * and after the new value is stored.
 */
#include "player/display/script/objects/InteractiveObject.h"

#include "gc/collector/GC.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/player/PlayerInputState.h"
#include "player/display/list/SObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace coreplayer {

using namespace qorex;

namespace {

constexpr int32_t kFocusRectUnset = -1;

}

InteractiveObject::InteractiveObject(DispatchTable* ivtable, OxmObject* delegate) : DisplayObject(ivtable, delegate) { }

InteractiveObject::~InteractiveObject()
{
    m_accessibilityImplementation.clear();
    m_contextMenu.clear();
    for (auto& item : m_editItems)
        item.clear();
}

bool InteractiveObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    // The base class marks its own references first; all marking is done in one call, whatever the
    // cursor.
    DisplayObject::gcTrace(gc, cursor);
    gc->markPointer(m_accessibilityImplementation.get());
    gc->markPointer(m_contextMenu.get());
    for (const auto& item : m_editItems)
        gc->markPointer(item.get());
    return false;
}

void InteractiveObject::setContextMenu(OxmObject* menu) { m_contextMenu.set(gc(), this, menu); }

// The index is not checked here, so callers must keep it within 0 to kEditItems - 1.
void InteractiveObject::setEditItem(int32_t index, OxmObject* item) { m_editItems[index].set(gc(), this, item); }

void InteractiveObject::dispatchChange(const char* type) { dispatchSimpleEvent(this, core()->strings().internConstantString(type), true, false); }

int8_t LegacyMembers::byName(std::string_view name) const
{
    if (name == "tabEnabled")
        return tabEnabled;
    if (name == "tabChildren")
        return tabChildren;
    if (name == "useHandCursor")
        return useHandCursor;
    // The members enabled and trackAsMenu also end here, so a lookup of them by name gives the
    // caller's default even when they are stored.
    return kUnset;
}

void InteractiveObject::setUseHandCursor(bool value)
{
    if (CorePlayer* player = node() ? node()->player() : nullptr)
        inputOf(*player).forgetHandCursor();
    m_legacy.useHandCursor = value ? 1 : 0;
}

bool InteractiveObject::clipBoolean(std::string_view name, bool absent) const
{
    SObject* n = node();
    // Both branches take the same default, so an unset member reads alike with or without a node.
    return n ? n->getClipBooleanProperty(name, absent) : LegacyMembers::read(m_legacy.byName(name), absent);
}

bool InteractiveObject::get_tabEnabled() { return node() && clipBoolean("tabEnabled", defaultTabEnabled()); }

void InteractiveObject::set_tabEnabled(bool value)
{
    if (!node())
        return;
    // Read before the store, since afterwards the old effective value is lost. Storing false over
    // an unset member whose default is false writes 0 but sends no event.
    const bool before = get_tabEnabled();
    m_legacy.tabEnabled = value ? 1 : 0;
    if (before != value)
        dispatchChange("tabEnabledChange");
}

int32_t InteractiveObject::get_tabIndex() { return node() ? node()->aux().tabIndex : 0; }

void InteractiveObject::set_tabIndex(int32_t value)
{
    // Checked before the node, so -2 raises the error even on an object without one; -1 is
    // accepted.
    if (value < -1)
        top()->throwRangeError(kNegativeParameter, core()->strings().internConstantString("tabIndex"), core()->intToString(value));
    if (!node() || node()->aux().tabIndex == value)
        return;
    node()->setTabIndex(value);
    dispatchChange("tabIndexChange");
}

Atom InteractiveObject::get_focusRect()
{
    const int32_t option = node() ? node()->focusRectOption() : kFocusRectUnset;
    // Three states share one integer: -1 reads back as null, 0 as false and 1 as true.
    if (option == kFocusRectUnset)
        return kNullObjectAtom;
    return booleanAtom(option != 0);
}

void InteractiveObject::set_focusRect(Atom value)
{
    if (!node())
        return;
    // The atom is compared, not converted, so the number 1 or a non-empty string stores 0.
    node()->setFocusRect(isNullOrUndefinedAtom(value) ? kFocusRectUnset : value == kTrueAtom ? 1 : 0);
}

void InteractiveObject::set_softKeyboardInputAreaOfInterest(OxmObject* value) { m_softKeyboardInputAreaOfInterest.set(gc(), this, value); }

Atom InteractiveObject::get_accessibilityImplementation()
{
    return m_accessibilityImplementation.get() ? m_accessibilityImplementation.get()->atom() : kNullObjectAtom;
}

void InteractiveObject::set_accessibilityImplementation(Atom value)
{
    // An atom that is no object clears the reference, which then reads back as null.
    m_accessibilityImplementation.set(gc(), this, isObjectAtom(value) ? atomPointer<OxmObject>(value) : nullptr);
}

} // namespace coreplayer
