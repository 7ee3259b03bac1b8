/*
 * Implements the script-facing web view object: it checks arguments and state, forwards calls to a
 * platform view, and turns that view's reports into script events. Natives reach the view through
 * usable(), which throws once the object is disposed, and the nested Client stays silent from then
 * on. A sprite, m_impl, stands for the view on the display list, and both join and leave the stage
 * together. Disposal has two halves: dispose() sets the flag at once, while tearDown() drops
 * sprite and view later from a timer, or immediately when no timer can be had.
 */
#include "services/webview/StageWebViewNatives.h"

#include "gc/collector/GC.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "player/core/intervals/IntervalMgr.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/system/script/MovieSandbox.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/Rectangle.h"
#include "scriptblocks/player/ids/StageWebViewIds.h"
#include "scriptblocks/player/ids/StageWebViewImplIds.h"
#include "services/webview/LoadingWebView.h"
#include "services/webview/WebViewTeardownTimer.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/StringUtf8Text.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>
#include <cstring>

namespace coreplayer {

namespace {

// Positions may run from -8192 to 8191, and widths and heights must stay below 8192.
constexpr double kViewportLimit = 8192;

CorePlayer* playerOf(qorex::Toplevel* top)
{
    return corePlayerOf(static_cast<PlayerToplevel*>(top)->playerCore());
}

} // namespace

bool StageWebViewClass::get_isSupported()
{
    CorePlayer* player = playerOf(toplevel());
    return player && isRootPlayer(*player);
}

StageWebViewObject::~StageWebViewObject()
{
    // The timer may outlive this object, so it is detached before the object it would call is
    // gone.
    if (m_teardown && m_teardown->timer)
        m_teardown->timer->detach();
    // The display list is left alone: the object goes with the collection
    // that found it unreachable, and no script may run from here.
    releaseView();
}

bool StageWebViewObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    // The sprite may be off the display list with nothing else referring to it, so it has to be
    // marked from here to survive a collection.
    gc->markPointer(m_impl.get());
    return false;
}

StageWebViewImplObject* StageWebViewObject::impl() const { return static_cast<StageWebViewImplObject*>(m_impl.get()); }

CorePlayer* StageWebViewObject::player() const { return playerOf(toplevel()); }

qorex::String* StageWebViewObject::string(const std::string& utf8) const
{
    return qorex::CoreStrings::of(core()).newStringUTF8(utf8.c_str(), int32_t(utf8.size()));
}

qorex::String* StageWebViewObject::interned(const char* latin1) const
{
    return qorex::CoreStrings::of(core()).internStringLatin1(latin1);
}

void StageWebViewObject::init(bool)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    CorePlayer* owner = player();
    // Both checks come before anything is created. If one throws, m_view stays null and later
    // natives fail in usable().
    if (!owner || !isRootPlayer(*owner))
        top->throwUnsupportedError();
    checkApplicationPermission(*top, "html");
    qorex::ClassClosure* cls = top->playerClass(qorex::scriptblocks::player::classes::StageWebViewImpl::id);
    // The first entry is the receiver, here the class itself; the count of 0 passed to construct
    // leaves it out, so the constructor gets no arguments.
    qorex::Atom argv[] = {cls->atom()};
    m_impl = qorex::atomPointer<StageWebViewImplObject>(cls->construct(0, argv));
    auto* viewClass = static_cast<StageWebViewClass*>(top->playerClass(qorex::scriptblocks::player::classes::StageWebView::id));
    // Held by a plain pointer that the collector does not manage; releaseView gives it up. It is
    // made last, when the sprite already exists.
    m_view = new LoadingWebView(*owner, &m_client, viewClass->loaderSettings());
}

void StageWebViewObject::requireArgument(const void* value, const char* name)
{
    if (!value)
        toplevel()->throwNullArgumentError(name);
}

PlatformWebView& StageWebViewObject::usable()
{
    // Two tests, because the view outlives dispose() until the teardown runs: in between m_view is
    // still set but must not be used. The throw does not return, so the dereference below is
    // reached with a live view.
    if (!m_view || m_disposed)
        toplevel()->throwArgumentError(qorex::kInvalidParameter);
    return *m_view;
}

void StageWebViewObject::loadURL(qorex::String* url)
{
    // The argument is tested before the state, so a null url on a disposed object reports the null
    // argument. assignFocus checks in the opposite order.
    requireArgument(url, "url");
    usable().loadURL(utf8Text(url));
}

void StageWebViewObject::loadString(qorex::String* text, qorex::String* mimeType)
{
    requireArgument(text, "text");
    requireArgument(mimeType, "mimeType");
    usable().loadString(utf8Text(text), utf8Text(mimeType));
}

void StageWebViewObject::stop() { usable().stop(); }
void StageWebViewObject::reload() { usable().reload(); }
bool StageWebViewObject::get_isHistoryBackEnabled() { return usable().isHistoryBackEnabled(); }
void StageWebViewObject::historyBack() { usable().historyBack(); }
bool StageWebViewObject::get_isHistoryForwardEnabled() { return usable().isHistoryForwardEnabled(); }
void StageWebViewObject::historyForward() { usable().historyForward(); }

qorex::String* StageWebViewObject::get_location()
{
    const std::optional<std::string> location = usable().location();
    // A view with no location to give yields null, not an empty string.
    return location ? string(*location) : nullptr;
}

qorex::String* StageWebViewObject::get_title()
{
    const std::optional<std::string> title = usable().title();
    return title ? string(*title) : nullptr;
}

bool StageWebViewObject::get_mediaPlaybackRequiresUserAction() { return usable().mediaPlaybackRequiresUserAction(); }
void StageWebViewObject::set_mediaPlaybackRequiresUserAction(bool value) { usable().setMediaPlaybackRequiresUserAction(value); }

qorex::OxmObject* StageWebViewObject::get_viewPort()
{
    const WebViewport& v = usable().viewport();
    // Setting an all-zero rectangle stores the same edges as setting null, so both read back as
    // null.
    if (v.isUnset())
        return nullptr;
    return newScriptRectangle(static_cast<PlayerToplevel*>(toplevel()), v.xmin, v.ymin, v.width(), v.height());
}

void StageWebViewObject::set_viewPort(qorex::OxmObject* rect)
{
    PlatformWebView& view = usable();
    // Starts out unset, so a null rect clears the viewport.
    WebViewport next;
    if (rect) {
        using Slots = qorex::scriptblocks::player::RectangleSlots;
        const double x = Slots::get_x(rect), y = Slots::get_y(rect);
        const double width = Slots::get_width(rect), height = Slots::get_height(rect);
        // Must come before the range test: NaN makes each of those comparisons false and would
        // pass it.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height))
            toplevel()->throwArgumentError(qorex::kInvalidParameter);
        // An x of 8191 passes and 8191.5 throws. The limits apply to the values before rounding.
        if (width >= kViewportLimit || height >= kViewportLimit || x < -kViewportLimit || x > kViewportLimit - 1
            || y < -kViewportLimit || y > kViewportLimit - 1)
            toplevel()->throwArgumentError(qorex::kIndexOutOfBounds);
        // Rounded to nearest, ties to even (the default rounding mode).
        const int32_t left = int32_t(std::lrint(x)), top = int32_t(std::lrint(y));
        const int32_t w = int32_t(std::lrint(width)), h = int32_t(std::lrint(height));
        // The sign is tested after rounding: a width of -0.4 becomes 0 and is accepted, while -0.6
        // becomes -1 and throws.
        if (w < 0 || h < 0)
            toplevel()->throwArgumentError(qorex::kInvalidParameter);
        // The far edges come from the rounded numbers. An x of 10.5 and a width of 20.5 round to
        // 10 and 20, so xmax is 30 and the width reads back as 20.
        next = WebViewport {left, left + w, top, top + h};
    }
    // Setting an equal rectangle does not make the view apply its viewport again.
    if (!(next == view.viewport()))
        view.setViewport(next);
}

StageObject* StageWebViewObject::implStage() const
{
    StageWebViewImplObject* sprite = impl();
    // The sprite's stage is the one record of attachment. After the teardown there is no sprite,
    // so the answer is null.
    return sprite ? static_cast<StageObject*>(sprite->get_stage()) : nullptr;
}

StageObject* StageWebViewObject::get_stage()
{
    // Called for its exception alone: a disposed object throws here instead of returning null.
    usable();
    return implStage();
}

void StageWebViewObject::leaveStage(bool removeImpl)
{
    // Read before the sprite is removed, since it is the sprite that knows the stage. When it is
    // on none, there is nothing to undo.
    StageObject* stage = implStage();
    if (!stage)
        return;
    if (m_view)
        m_view->removeFromStage();
    // From wherever script may have moved it on that stage.
    if (ContainerObject* parent = removeImpl ? impl()->get_parent() : nullptr)
        parent->removeChild(impl());
}

void StageWebViewObject::set_stage(StageObject* value)
{
    PlatformWebView& view = usable();
    StageObject* current = implStage();
    // Also covers setting null while off the stage.
    if (current == value)
        return;
    // Moving to another stage is a full leave followed by a fresh join, so the view sees
    // removeFromStage before addToStage.
    if (current)
        leaveStage(true);
    if (!value)
        return;
    // The sprite joins before the view is told, so implStage() already answers with the new stage
    // when addToStage runs.
    value->addChild(impl());
    view.addToStage();
}

void StageWebViewObject::assignFocus(qorex::String* direction)
{
    PlatformWebView& view = usable();
    requireArgument(direction, "direction");
    // Returns quietly before the name is read, so an unknown direction is reported just when the
    // view is on a stage with a viewport that has area. An unset viewport counts as empty.
    if (!implStage() || view.viewport().isEmpty())
        return;
    const std::string name = utf8Text(direction);
    WebViewFocusDirection d;
    if (name == "bottom")
        d = WebViewFocusDirection::Bottom;
    else if (name == "top")
        d = WebViewFocusDirection::Top;
    else if (name == "none")
        d = WebViewFocusDirection::None;
    else
        toplevel()->throwArgumentError(qorex::kInvalidParameter);
    view.assignFocus(d);
}

void StageWebViewObject::drawViewPortToBitmapData(BitmapDataObject* bitmap)
{
    requireArgument(bitmap, "bitmap");
    PlatformWebView& view = usable();
    const WebViewport& v = view.viewport();
    // The view writes straight into the bitmap's rows, so the sizes must agree exactly: a viewport
    // of 100 by 50 takes a 100 by 50 bitmap and no other.
    if (bitmap->get_width() != v.width() || bitmap->get_height() != v.height())
        toplevel()->throwArgumentError(qorex::kInvalidParameter);
    bitmap->checkValid(true);
    BitmapDataImpl* pixels = bitmap->bitmap();
    if (!pixels || !pixels->hasPixels())
        return;
    // The bitmap is marked as changed over its whole area, and only if the view reports that it
    // drew.
    if (view.drawViewPort(pixels->row(0), pixels->getWidth(), pixels->getHeight(), pixels->rowStride())) {
        render::SRECT all;
        all.xmin = 0;
        all.xmax = pixels->getWidth();
        all.ymin = 0;
        all.ymax = pixels->getHeight();
        pixels->invalidate(all, true);
    }
}

void StageWebViewObject::dispose()
{
    usable();
    // Set before anything else, so that from here natives throw and the client raises no events,
    // although view and sprite still exist until tearDown().
    m_disposed = true;
    if (m_teardown)
        return;
    CorePlayer* owner = player();
    IntervalMgr* manager = owner ? intervalsOf(*owner) : nullptr;
    if (!manager) {
        tearDown();
        return;
    }
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    // Shared with the timer, because either side may go first.
    auto link = std::make_shared<WebViewTeardownLink>();
    auto* timer = new (gc(), KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced)
        WebViewTeardownTimer(*manager, top->currentScriptPlayer(), origin(), this, link);
    // A result of 0 is treated as a refusal: the timer is deleted here and the teardown runs at
    // once. As m_teardown is not yet set, tearDown() does not reach for the deleted timer.
    if (manager->addTimer(timer) == 0) {
        delete timer;
        tearDown();
        return;
    }
    m_teardown = std::move(link);
}

void StageWebViewObject::tearDown()
{
    if (m_teardown && m_teardown->timer)
        m_teardown->timer->detach();
    CorePlayer* owner = player();
    // Needs both m_impl and m_view, so it runs before they are dropped below. While the player is
    // closing, the display list is left untouched.
    if (owner && !isPlayerClosing(*owner))
        leaveStage(true);
    m_impl = nullptr;
    releaseView();
}

void StageWebViewObject::releaseView()
{
    PlatformWebView* view = m_view;
    // Cleared before the release, so anything that calls back meanwhile finds no view. It also
    // makes a second call harmless, as when the destructor follows a finished teardown.
    m_view = nullptr;
    if (view)
        view->release();
}

// ---- The client ----

bool StageWebViewObject::Client::locationChanging(const std::string& url)
{
    // False means not prevented; with no event raised, no listener can object.
    if (m_owner->m_disposed)
        return false;
    return dispatchLocationChangeEvent(m_owner, m_owner->interned("locationChanging"), false, true, m_owner->string(url));
}

void StageWebViewObject::Client::locationChange()
{
    // The view is tested too, because the location is read from it below and it is null during its
    // own release.
    if (m_owner->m_disposed || !m_owner->m_view)
        return;
    const std::optional<std::string> location = m_owner->m_view->location();
    dispatchLocationChangeEvent(m_owner, m_owner->interned("locationChange"), false, false,
                                location ? m_owner->string(*location) : nullptr);
}

void StageWebViewObject::Client::error(const std::string& text, int32_t id)
{
    if (m_owner->m_disposed)
        return;
    dispatchErrorEvent(m_owner, m_owner->interned("error"), false, false, m_owner->string(text), id ? id : kLoadError);
}

void StageWebViewObject::Client::complete()
{
    if (!m_owner->m_disposed)
        dispatchSimpleEvent(m_owner, m_owner->interned("complete"), false, false);
}

// Both focus reports come through here, so the test for disposal stands in one place.
void StageWebViewObject::dispatchFocus(const char* type)
{
    if (!m_disposed)
        dispatchFocusEvent(this, interned(type), false, false, nullptr, false, 0);
}

void StageWebViewObject::Client::focusIn(WebViewFocusDirection) { m_owner->dispatchFocus("focusIn"); }
void StageWebViewObject::Client::focusOut(WebViewFocusDirection) { m_owner->dispatchFocus("focusOut"); }

} // namespace coreplayer
