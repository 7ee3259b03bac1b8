// The Stage's full-screen state and source rectangle, orientation and
// keyboard focus.

#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/list/VersionRules.h"
#include "player/display/script/objects/InteractiveObject.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/view/View.h"
#include "player/events/view/ViewResize.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/geom/script/RectangleConversion.h"
#include "scriptblocks/player/classes/Rectangle.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace coreplayer {

using namespace qorex;
namespace ids = scriptblocks::player;

namespace {

// Serves both directions, number to name in the getter and name to number in the setter. The null
// name marks the end and must stay last.
const EnumName kDisplayStates[] = {
    {"fullScreen", int32_t(StageSupport::DisplayState::FullScreen)},
    {"fullScreenInteractive", int32_t(StageSupport::DisplayState::FullScreenInteractive)},
    {"normal", int32_t(StageSupport::DisplayState::Normal)}, {nullptr, 0}};

// Keeps the full byte length and does not stop at a zero byte. The string is not tested here, so
// callers handle null first.
std::string utf8(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

}

// ---- Full screen ----

String* StageObject::get_displayState()
{
    requireOwnerPermissions();
    return top()->enumIntToString(kDisplayStates, "displayState", int32_t(m_support->displayState()));
}

void StageObject::set_displayState(String* value)
{
    requireOwnerPermissions();
    // Null gets its own error naming the parameter, before the table lookup sees the value.
    if (!value)
        top()->throwNullArgumentError("displayState");
    const auto state = StageSupport::DisplayState(top()->enumStringToInt(kDisplayStates, "displayState", value));
    // Zero means the change was accepted; any other result is itself the id of the error to raise.
    const int32_t refused = m_support->setDisplayState(state);
    // A closed window is a matter of state and becomes an IllegalOperationError. Every other
    // nonzero id is raised as a SecurityError.
    if (refused == kWindowClosed)
        top()->throwIllegalOperationError(refused);
    if (refused)
        top()->throwErrorOfClass(BuiltinClassId::SecurityError, refused);
}

OxmObject* StageObject::get_fullScreenSourceRect()
{
    requireOwnerPermissions();
    CorePlayer* player = corePlayer();
    // An empty rectangle stands for "none set", so script code reads null instead of a rectangle
    // of size 0.
    if (!player || stageStateOf(*player).fullScreenSourceRect.isEmpty())
        return nullptr;
    const render::SRECT& r = stageStateOf(*player).fullScreenSourceRect;
    // The subtraction is done in double, so far-apart edges do not overflow an int: from
    // -2000000000 to 2000000000 gives 4000000000.
    return newScriptRectangle(top(), r.xmin, r.ymin, double(r.xmax) - r.xmin, double(r.ymax) - r.ymin);
}

void StageObject::set_fullScreenSourceRect(OxmObject* value)
{
    requireOwnerPermissions();
    const ScriptMovie* caller = top()->currentCodeContext()->movie();
    CorePlayer* player = corePlayer();
    // For a calling movie whose version ignores this property the assignment does nothing and
    // raises no error, and the value is not even converted.
    if (!player || (caller && versions::ignoresFullScreenSourceRect(caller->version())))
        return;
    render::SRECT r;
    if (value) {
        // A negative side counts as 0; an edge outside the int range (or
        // NaN) raises ArgumentError 1508.
        r = rectangleToSRECT(top(), value);
        // Reversed edges are replaced by the empty rectangle, which the next test treats like a
        // null value: the source rectangle is cleared.
        if (r.xmin > r.xmax || r.ymin > r.ymax)
            r = render::SRECT();
    }
    if (r.isEmpty()) {
        // Clearing writes the player's state directly and does not go through
        // setFullScreenSourceRect or touch the display list.
        stageStateOf(*player).fullScreenSourceRect = render::SRECT();
        return;
    }
    // The edges go in as x pair, then y pair: a script rectangle at (10, 20) of 100 by 50 is
    // passed as 10, 110, 20, 70.
    setFullScreenSourceRect(*player, m_displayList, r.xmin, r.xmax, r.ymin, r.ymax);
}

uint32_t StageObject::get_fullScreenWidth()
{
    requireOwnerPermissions();
    return uint32_t(m_support->fullScreenWidth());
}

uint32_t StageObject::get_fullScreenHeight()
{
    requireOwnerPermissions();
    return uint32_t(m_support->fullScreenHeight());
}

// No owner check, unlike the full-screen width and height: any code may ask.
bool StageObject::get_allowsFullScreen() { return m_support->allowsFullScreen(); }

bool StageObject::get_allowsFullScreenInteractive()
{
    // Both conditions must hold, so an administrator's ban wins even where the view permits
    // interactive full screen.
    return !m_ownView->administratorForbidsFullScreen() && m_ownView->permitsInteractiveFullScreen();
}

// ---- Orientation ----

String* StageObject::get_orientation()
{
    // The cast gives null for a missing view as well as for one that is not a View. Those cases,
    // and a client without a name, all answer "default".
    View* view = m_displayList ? dynamic_cast<View*>(m_displayList->view()) : nullptr;
    const char* name = view ? view->client().orientation() : nullptr;
    return intern(name ? name : "default");
}

// Null becomes an empty string here. The allowed names are enforced earlier, in
// StageBodies::setOrientation, so a direct caller gets no check.
void StageObject::set__orientation(String* value) { m_support->setOrientation(value ? utf8(value) : std::string()); }

void StageObject::set__aspectRatio(String* value) { m_support->setAspectRatio(value ? utf8(value) : std::string()); }

String* StageObject::get_deviceOrientation() { return CoreStrings::of(core()).newStringUTF8(m_support->deviceOrientation().c_str()); }

bool StageObject::get_autoOrients() { return m_support->autoOrients(); }

void StageObject::setAutoOrients(bool value) { m_support->setAutoOrients(value); }

OxmObject* StageObject::get_supportedOrientations()
{
    const auto names = m_support->supportedOrientations();
    // No list from the support gives null, which differs from a list without entries: that one
    // gives an empty vector.
    if (!names)
        return nullptr;
    auto* vectors = static_cast<VectorClass*>(top()->getBuiltinClass(BuiltinClassId::Vector));
    // The vector gets its full length at once, so the loop fills existing slots and does not
    // append.
    OxmObject* out = vectors->newVector(top()->getBuiltinClass(BuiltinClassId::String), uint32_t(names->size()));
    for (size_t i = 0; i < names->size(); ++i)
        out->setUintProperty(uint32_t(i), CoreStrings::of(core()).newStringUTF8((*names)[i].c_str())->toAtom());
    return out;
}

// ---- Focus ----

InteractiveObject* StageObject::get_focus()
{
    SObject* node = m_displayList ? m_displayList->announcedFocus() : nullptr;
    DisplayObject* object = node ? DisplayObject::ofNode(node) : nullptr;
    // Hides the focus from code that may not reach the focused object, and hides surfaces the
    // player owns from everyone. Script sees null in both cases, the same as with no focus;
    // isFocusInaccessible tells the access case apart.
    if (!object || object->hasFlag(DisplayObject::kPlayerOwnedSurface) || !mayAccess(top()->currentCodeContext(), object->origin()))
        return nullptr;
    return dynamic_cast<InteractiveObject*>(object);
}

void StageObject::set_focus(InteractiveObject* object) { _assignFocus(object, nullptr); }

void StageObject::_assignFocus(InteractiveObject* object, String*)
{
    // A null object, or one without a node, passes null on and so takes the focus away.
    if (m_displayList)
        m_displayList->setFocus(object ? object->node() : nullptr, DisplayList::kFocusByScript, 0);
    // Recorded only while a key event is being dispatched, so that the key handling can tell that
    // a listener moved the focus. The other bits of keyFlags are kept.
    if (CorePlayer* player = corePlayer(); player && (focusStateOf(*player).keyFlags & PlayerFocusState::kKeyDispatchRunning))
        focusStateOf(*player).keyFlags |= PlayerFocusState::kFocusAssignedInKey;
}

bool StageObject::isFocusInaccessible()
{
    SObject* node = m_displayList ? m_displayList->announcedFocus() : nullptr;
    DisplayObject* object = node ? DisplayObject::ofNode(node) : nullptr;
    // Without a focused object the answer is false. Only access counts here: a player-owned
    // surface that the caller may reach gives false too, although get_focus answers null for it.
    return object && !mayAccess(top()->currentCodeContext(), object->origin());
}

} // namespace coreplayer
