/*
 * Binds a script window object to its Stage and platform window, then forwards script calls to
 * that platform window. _init must run first: it either takes the player's main display list or,
 * once a window anchor exists, asks for a secondary window with its own list. Until a platform
 * window is set, the object reads as closed and inactive and the other calls have no effect beyond
 * their argument checks. Every bounds setter goes through changeBounds, which checks the values,
 * reads the current bounds and hands the changed ones to the platform.
 */
#include "player/window/script/NativeWindowObject.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/system/script/MovieSandbox.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/window/script/NativeWindowInitOptionsNatives.h"
#include "player/core/player/PlatformObjectFactory.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace coreplayer {

using namespace qorex;

namespace {

bool textIs(String* text, const char* latin1)
{
    return text && String::equalsLatin1(text, latin1, int32_t(std::strlen(latin1)));
}

// Whole pixels, toward zero, within int32 (the values are finite).
int32_t pixelsOf(double value) { return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX))); }

// The sum is formed in 64 bits, so it cannot overflow before it is clamped.
int32_t saturatedSum(int32_t a, int32_t b) { return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); }

} // namespace

bool NativeWindowObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    // The Stage is a collected object and needs marking; the platform window is owned through a
    // unique_ptr and is no concern of the collector.
    gc->markPointer(m_stage.get());
    return false;
}

// The cast holds because _init stores nothing but a StageObject in this field.
StageObject* NativeWindowObject::get_stage() { return static_cast<StageObject*>(m_stage.get()); }

// The anchor decides the path. With one, the options are checked, then the permission, then a
// secondary window is made, and its list gets a new Stage. Without one, the main list's Stage is
// reused or made, and the platform window follows.
void NativeWindowObject::_init(NativeWindowInitOptionsObject* initOptions, bool attach)
{
    PlayerOxmCore* core = playerCore();
    PlayerToplevel* top = playerToplevel();
    if (core->windowAnchor()) {
        PlatformWindowFactory* windows = core->platformWindowFactory();
        const bool secondary = windows && windows->makesSecondaryWindows();
        // This return comes before the null check, so an object that stays inert accepts null
        // options.
        if (attach && !secondary)
            return;
        if (!initOptions)
            top->throwTypeErrorWithName(kNullParameter, "initOptions");
        // A secondary window renders as the player does: on the GPU or not.
        CorePlayer* player = core->corePlayer();
        // A missing player counts as not rendering on the GPU.
        const bool playerGpu = player && player->renderMode() == RenderMode::Gpu;
        // Only the "gpu" answer is compared: a player that is not on the GPU accepts "auto", "cpu"
        // and "direct" alike, and a GPU player accepts "gpu" alone.
        if (playerGpu != (initOptions->options().renderMode == uint32_t(RenderMode::Gpu)))
            top->throwErrorOfClass(BuiltinClassId::IllegalOperationError, kInvalidArgument,
                                   CoreStrings::of(core).internConstantString("renderMode"));
        checkApplicationPermission(*top, "window");
        if (secondary)
            m_platformWindow = windows->createSecondaryWindow(*this, initOptions->options());
        DisplayList* list = m_platformWindow ? m_platformWindow->ownDisplayList() : nullptr;
        // The list is null when no window was made and also when the window made has no list of
        // its own; both end in the error.
        if (!list) {
            // Dropping the window before the throw leaves the object unbound, so get_closed still
            // answers true if script catches the error.
            m_platformWindow.reset();
            top->throwUnsupportedError();
        }
        StageObject* stage = StageObject::create(*core, *top, *list);
        stage->setNativeWindow(this);
        m_stage.set(gc(), this, stage);
        return;
    }
    // Refused before the stage is told of the window, so that the stage
    // keeps the window it has.
    if (!initOptions)
        top->throwTypeErrorWithName(kNullParameter, "initOptions");
    CorePlayer* player = core->corePlayer();
    // Without a player or a root list both steps below are skipped, and the object stays without
    // Stage and platform window.
    DisplayList* list = player ? displayTreeOf(*player).rootList : nullptr;
    if (list) {
        // A list that already has a Stage keeps it, so references script holds to that Stage stay
        // valid.
        StageObject* stage = StageObject::ofList(*list);
        if (!stage)
            stage = StageObject::create(*core, *top, *list);
        stage->setNativeWindow(this);
        m_stage.set(gc(), this, stage);
    }
    // The Stage is bound before this call, so the factory receives a window whose get_stage
    // already answers.
    if (list)
        m_platformWindow = platformObjectsOf(*top).createPlatformWindow(*top, *this, initOptions->options(), *list);
}

OxmObject* NativeWindowObject::get_bounds()
{
    std::optional<WindowBounds> bounds = m_platformWindow ? m_platformWindow->windowBounds() : std::nullopt;
    if (!bounds)
        return nullptr;
    // The size is subtracted in double, since the distance between two int32 edges can exceed
    // int32: from -2147483648 to 2147483647 it is 4294967295.
    return newScriptRectangle(playerToplevel(), bounds->left, bounds->top, double(bounds->right) - bounds->left,
                              double(bounds->bottom) - bounds->top);
}

void NativeWindowObject::set_bounds(OxmObject* rectangle)
{
    if (!rectangle)
        playerToplevel()->throwTypeErrorWithName(kNullParameter, "bounds");
    double v[4];
    const char* names[] = {"x", "y", "width", "height"};
    // All four properties are read and converted before anything changes, because a property read
    // can run script code or throw.
    for (int i = 0; i < 4; ++i)
        v[i] = core()->atomToNumber(getPublicProperty(rectangle, names[i]));
    changeBounds([&](WindowBounds) {
        // The current bounds are ignored, as all four edges are replaced, but changeBounds still
        // needs the window to have some.
        const int32_t x = pixelsOf(v[0]), y = pixelsOf(v[1]);
        // The far edges saturate here, while the single setters wrap. With x 2147483600 and width
        // 100, right becomes 2147483647 and the width then reads 47.
        return WindowBounds {x, saturatedSum(x, pixelsOf(v[2])), y, saturatedSum(y, pixelsOf(v[3]))};
    }, v, 4);
}

double NativeWindowObject::edge(int which)
{
    std::optional<WindowBounds> b = m_platformWindow ? m_platformWindow->windowBounds() : std::nullopt;
    if (!b)
        return 0;
    switch (which) {
    case 0: return b->left;
    case 1: return b->top;
    case 2: return double(b->right) - b->left;
    default: return double(b->bottom) - b->top;
    }
}

double NativeWindowObject::get_x() { return edge(0); }
double NativeWindowObject::get_y() { return edge(1); }
double NativeWindowObject::get_width() { return edge(2); }
double NativeWindowObject::get_height() { return edge(3); }

void NativeWindowObject::set_x(double value)
{
    // The conversion to pixels sits inside the callback, so it runs only after changeBounds has
    // found the value finite. A value of -3.7 becomes -3.
    changeBounds([&](WindowBounds b) { return withX(b, pixelsOf(value)); }, &value, 1);
}

void NativeWindowObject::set_y(double value)
{
    changeBounds([&](WindowBounds b) { return withY(b, pixelsOf(value)); }, &value, 1);
}

void NativeWindowObject::set_width(double value)
{
    changeBounds([&](WindowBounds b) { return withWidth(b, pixelsOf(value)); }, &value, 1);
}

void NativeWindowObject::set_height(double value)
{
    changeBounds([&](WindowBounds b) { return withHeight(b, pixelsOf(value)); }, &value, 1);
}

void NativeWindowObject::changeBounds(const std::function<WindowBounds(WindowBounds)>& change, const double* values, int count)
{
    // The values are checked before the window is looked at, so a NaN or infinity raises the error
    // even on an inert or closed window.
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            playerToplevel()->throwErrorOfClass(BuiltinClassId::ArgumentError, kInvalidParameter);
    std::optional<WindowBounds> bounds = m_platformWindow && !m_platformWindow->isClosed() ? m_platformWindow->windowBounds() : std::nullopt;
    // Nothing is cached in the object: the getters ask the platform again, so they show what it
    // kept, which may differ from what was set.
    if (bounds)
        m_platformWindow->setWindowBounds(change(*bounds));
}

bool NativeWindowObject::get_closed() { return !m_platformWindow || m_platformWindow->isClosed(); }

bool NativeWindowObject::get_active() { return m_platformWindow && m_platformWindow->isActive(); }

void NativeWindowObject::set_title(String* title)
{
    // A title set without a platform window is dropped, not kept for later.
    if (!m_platformWindow)
        return;
    std::u16string units;
    if (title) {
        units.reserve(size_t(title->length()));
        // Copied unit by unit, so surrogate pairs pass through unchanged.
        for (int32_t i = 0; i < title->length(); ++i)
            units += char16_t(title->codeUnitAt(i));
    }
    m_platformWindow->setTitle(units);
}

void NativeWindowObject::activate()
{
    if (m_platformWindow)
        m_platformWindow->activate();
}

void NativeWindowObject::close()
{
    // The platform window stays in place after the request, so get_closed keeps asking it and
    // turns true only when the platform says so.
    if (m_platformWindow)
        m_platformWindow->requestClose();
}

bool NativeWindowObject::dispatchClosing(bool cancelable)
{
    return dispatchSimpleEvent(this, CoreStrings::of(core()).internConstantString("closing"), false, cancelable);
}

void NativeWindowObject::dispatchClose()
{
    dispatchSimpleEvent(this, CoreStrings::of(core()).internConstantString("close"), false, false);
}

void NativeWindowObject::moveListenersChanged(String* type)
{
    if (!m_platformWindow || !(textIs(type, "move") || textIs(type, "moving")))
        return;
    CoreStrings& strings = CoreStrings::of(core());
    // The answer is taken afresh from both event types, not from the one that changed: removing
    // the last "move" listener keeps the events wanted while "moving" still has one.
    m_platformWindow->setMoveEventsWanted(hasEventListener(strings.internConstantString("move")) ||
                                          hasEventListener(strings.internConstantString("moving")));
}

} // namespace coreplayer
