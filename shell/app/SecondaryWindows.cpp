/*
 * Keeps one Window record for each native window made through create(), and hands the caller a
 * Peer that reaches the record weakly. Calls on the Peer change the record or go on to
 * setActive(), resize() and close(), while render() draws each open window's list into its
 * software screen, whose presenter copies it to the shown form if there is one. Size flows from
 * the bounds through makeScreen() to the view client, the list and the screen, and layout follows
 * separately, tracked by laidOut. Records stay in m_windows after closing, marked closed, so the
 * loops over them test that flag.
 */
#include "shell/app/SecondaryWindows.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/platform/CTPlayer.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/display/nodedraw/SoftwareListDrawing.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/view/View.h"
#include "player/events/view/ViewClient.h"
#include "player/events/view/ViewResize.h"
#include "player/session/PlayerSession.h"
#include "player/window/script/NativeWindowObject.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/encoders/PngEncoder.h"
#include "render/raster/primitives/SRect.h"
#include "shell/view/ShellWindow.h"
#include "text/classic/engine/Utf8.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/unicode/UtfConversion.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>

namespace shell {

namespace {

constexpr int32_t kTwipsPerPixel = 20;

// The View's client of a secondary window: its rectangles are the window's size.
class SecondaryViewClient final : public coreplayer::DefaultViewClient {
public:
    // The rectangle takes its sides as left, right, top, bottom, so a 400 by 300 window gives {0,
    // 400, 0, 300}.
    void setSize(int32_t width, int32_t height) { m_rect = render::SRECT {0, width, 0, height}; }
    void getClientRect(render::SRECT& out) override { out = m_rect; }
    void getDisplayRect(render::SRECT& out) override { out = m_rect; }
    void getScreenRect(render::SRECT& screen, render::SRECT& usable) override { screen = usable = m_rect; }

private:
    render::SRECT m_rect = render::SRECT::empty();
};

// The length of a side in pixels, at least 1. The subtraction is done in 64 bits, since two
// int32_t edges can lie further apart than int32_t can hold. From 10 to 5 gives -5, which becomes
// 1; an oversized span becomes kMaxScreenSide.
int32_t sideOf(int32_t from, int32_t to)
{
    return int32_t(std::clamp<int64_t>(int64_t(to) - from, 1, coreplayer::PlayerSession::kMaxScreenSide));
}

} // namespace

struct SecondaryWindows::Window {
    // Counts from 1 and names the snapshot files.
    int number = 0;
    coreplayer::NativeWindowObject* object = nullptr;   // kept by its Stage, which the list's root keeps
    coreplayer::WindowBounds bounds;
    // Kept here as well as in the shown form, because show() builds a new form after a resize and
    // needs the title again.
    std::u16string title;
    bool active = false;
    // Set between a script's close request and the close itself. Meanwhile a second request is
    // ignored and the window cannot become active.
    bool closeRequested = false;
    bool closed = false;
    // False when the list still needs a layout for its present screen; render() then does it
    // before drawing.
    bool laidOut = false;
    std::unique_ptr<coreplayer::DisplayList> list;
    std::unique_ptr<coreplayer::SoftwareListDrawing> drawing;
    std::unique_ptr<coreplayer::View> view;
    // Not owned: the view owns the client, so this pointer is good only while the view lives.
    SecondaryViewClient* client = nullptr;   // the view's
    std::unique_ptr<coreplayer::SoftwareDisplayContext> screen;
    std::unique_ptr<ShellWindow> shown;
};

// What the NativeWindow holds: it reaches the window while the shell has it.
class SecondaryWindows::Peer final : public coreplayer::PlatformWindow {
public:
    // The weak pointer lets a Peer outlast the window's record: isClosed() then answers true,
    // windowBounds() is empty and ownDisplayList() is null.
    Peer(SecondaryWindows& owner, const std::shared_ptr<Window>& window) : m_owner(owner), m_window(window) { }

    void activate() override
    {
        if (std::shared_ptr<Window> w = m_window.lock())
            m_owner.setActive(*w);
    }
    bool isActive() override
    {
        std::shared_ptr<Window> w = m_window.lock();
        return w && w->active;
    }
    void setTitle(const std::u16string& title) override
    {
        if (std::shared_ptr<Window> w = m_window.lock()) {
            w->title = title;
            if (w->shown)
                w->shown->setTitle(coreplayer::text::utf8Of(title));
        }
    }
    bool isClosed() override
    {
        std::shared_ptr<Window> w = m_window.lock();
        return !w || w->closed;
    }
    void setMoveEventsWanted(bool) override { }
    void requestClose() override
    {
        std::shared_ptr<Window> w = m_window.lock();
        if (!w || w->closed || w->closeRequested)
            return;
        // Marked before the close is queued, so that repeated calls queue it once. The window
        // counts as inactive from here on, though it is still open and drawn.
        w->closeRequested = true;
        w->active = false;
        if (!m_owner.m_hooks.later)
            return;
        // The queued work holds the window weakly, so waiting for its turn does not keep the
        // record alive. If the user closes the window first, close() finds it already closed and
        // returns.
        std::weak_ptr<Window> weak = w;
        SecondaryWindows& owner = m_owner;
        owner.m_hooks.later([&owner, weak] {
            if (std::shared_ptr<Window> window = weak.lock())
                owner.close(*window, false);
        });
    }
    std::optional<coreplayer::WindowBounds> windowBounds() override
    {
        std::shared_ptr<Window> w = m_window.lock();
        return w ? std::optional<coreplayer::WindowBounds>(w->bounds) : std::nullopt;
    }
    void setWindowBounds(const coreplayer::WindowBounds& bounds) override
    {
        if (std::shared_ptr<Window> w = m_window.lock(); w && !w->closed)
            m_owner.resize(*w, bounds);
    }
    coreplayer::DisplayList* ownDisplayList() override
    {
        std::shared_ptr<Window> w = m_window.lock();
        return w ? w->list.get() : nullptr;
    }

private:
    SecondaryWindows& m_owner;
    std::weak_ptr<Window> m_window;
};

SecondaryWindows::SecondaryWindows(coreplayer::PlayerSession& session, SecondaryWindowHooks hooks)
    : m_session(session), m_hooks(std::move(hooks))
{
}

SecondaryWindows::~SecondaryWindows()
{
    // A closed window left the session in close(), so only open ones leave here. The list is made
    // to drop its screen and view before those are destroyed, and it goes last because the drawing
    // and the view were built on it.
    for (const std::shared_ptr<Window>& w : m_windows) {
        if (!w->closed)
            m_session.leaveDisplayList(*w->list);
        w->shown.reset();
        w->list->setRenderTarget(nullptr);
        w->list->setView(nullptr);
        w->view.reset();
        w->screen.reset();
        w->drawing.reset();
        w->list.reset();
    }
}

std::unique_ptr<coreplayer::PlatformWindow> SecondaryWindows::create(coreplayer::NativeWindowObject& object, const coreplayer::WindowOptions&)
{
    coreplayer::CTPlayer& player = m_session.player();
    auto w = std::make_shared<Window>();
    // Records are not removed from m_windows, so the size plus one is a number not used before,
    // even after windows have closed.
    w->number = int(m_windows.size()) + 1;
    w->object = &object;
    w->bounds = coreplayer::WindowBounds {0, kDefaultWidth, 0, kDefaultHeight};
    w->list = std::make_unique<coreplayer::DisplayList>(&player, player.gc());
    coreplayer::DisplayList& list = *w->list;
    list.setBackgroundColour(0xffffffff);
    list.setLayoutFlags(coreplayer::DisplayList::kNoScale | coreplayer::DisplayList::kAlignLeft | coreplayer::DisplayList::kAlignTop);
    // The list draws with the player's node drawer, the main stage's.
    w->drawing = std::make_unique<coreplayer::SoftwareListDrawing>(list, player,
        coreplayer::SoftwareListDrawing::kDefaultAntialias, coreplayer::SoftwareListDrawing::Drawer::Leave);
    auto client = std::make_unique<SecondaryViewClient>();
    // The plain pointer is taken before ownership moves to the view; makeScreen() needs it to set
    // the size.
    w->client = client.get();
    w->view = std::make_unique<coreplayer::View>(&player, &list);
    w->view->setViewClient(std::move(client));
    list.setView(w->view.get());
    // Needs the client, the list and the bounds set above. It leaves laidOut false, so the first
    // layout comes with the next render, or with a resize before that.
    makeScreen(*w);
    m_session.joinDisplayList(list);
    show(*w);
    m_windows.push_back(w);
    return std::make_unique<Peer>(*this, w);
}

// A screen of the window's size under its list, laid out again at the next render.
void SecondaryWindows::makeScreen(Window& w)
{
    const int32_t width = sideOf(w.bounds.left, w.bounds.right), height = sideOf(w.bounds.top, w.bounds.bottom);
    w.client->setSize(width, height);
    // The movie frame is in twips: 400 by 300 pixels become 8000 by 6000.
    w.list->setMovieFrame(render::SRECT {0, width * kTwipsPerPixel, 0, height * kTwipsPerPixel});
    // The list lets go of the old screen first, because the assignment below destroys it.
    w.list->setRenderTarget(nullptr);
    w.screen = std::make_unique<coreplayer::SoftwareDisplayContext>(nullptr, m_session.player().globals().pixelStoreLock(), width, height);
    w.list->setRenderTarget(w.screen.get());
    w.list->invalidateAll();
    // The presenter may keep a plain pointer, since the window owns the screen and its record
    // stays at one address when m_windows grows. It looks up the shown form at each present, so a
    // form made or replaced later is used, and without one nothing happens.
    Window* window = &w;
    w.screen->setPresenter([window](const render::LockablePixelStore& screen, const uint8_t* pixels) {
        if (window->shown)
            window->shown->showScreen(screen, pixels);
    });
    w.laidOut = false;
}

void SecondaryWindows::show(Window& w)
{
    // The old form is destroyed before the new one is made, so the two are not on show together.
    w.shown.reset();
    if (m_hooks.show)
        w.shown = m_hooks.show(coreplayer::text::utf8Of(w.title), sideOf(w.bounds.left, w.bounds.right), sideOf(w.bounds.top, w.bounds.bottom));
}

void SecondaryWindows::resize(Window& w, const coreplayer::WindowBounds& bounds)
{
    // Compares clamped sides, not raw edges, so a move, or a change between two sizes that clamp
    // alike, makes no new screen and sends no resize.
    const bool sized = sideOf(bounds.left, bounds.right) != sideOf(w.bounds.left, w.bounds.right) ||
                       sideOf(bounds.top, bounds.bottom) != sideOf(w.bounds.top, w.bounds.bottom);
    // The far edges are rebuilt from the near ones and the clamped sides: left 100 and right 50
    // are stored as 100 and 101. The sum is done in 64 bits and capped, which matters when the
    // near edge is INT32_MAX and the side of 1 would pass the limit.
    w.bounds = coreplayer::WindowBounds {bounds.left, int32_t(std::min<int64_t>(int64_t(bounds.left) + sideOf(bounds.left, bounds.right), INT32_MAX)),
                                         bounds.top, int32_t(std::min<int64_t>(int64_t(bounds.top) + sideOf(bounds.top, bounds.bottom), INT32_MAX))};
    if (!sized)
        return;
    makeScreen(w);
    // The stage's size follows at once, with its "resize".
    coreplayer::handleViewResize(*w.list, 0);
    // makeScreen() cleared this flag; setting it again keeps render() from laying out a second
    // time.
    w.laidOut = true;
    if (w.shown)
        show(w);
}

void SecondaryWindows::setActive(Window& w)
{
    // A window already active gets no second event, and one that is closed or waiting to close
    // cannot be activated.
    if (w.closed || w.closeRequested || w.active)
        return;
    qorex::CoreStrings& strings = qorex::CoreStrings::of(w.object->core());
    for (const std::shared_ptr<Window>& other : m_windows)
        if (other.get() != &w && other->active) {
            // The flag falls before the event goes out, so a "deactivate" listener already sees
            // that window as inactive. The new window's flag rises only after these events and
            // before its own "activate".
            other->active = false;
            (void)coreplayer::dispatchSimpleEvent(other->object, strings.internConstantString("deactivate"), false, false);
        }
    w.active = true;
    (void)coreplayer::dispatchSimpleEvent(w.object, strings.internConstantString("activate"), false, false);
}

void SecondaryWindows::close(Window& w, bool cancelable)
{
    if (w.closed)
        return;
    // The answer to "closing" counts only when the close is cancelable; otherwise the event is
    // sent and the close goes on regardless. A prevented close leaves the window as it was.
    if (w.object->dispatchClosing(cancelable) && cancelable)
        return;
    // The state changes before "close" is dispatched, so its listeners find the window closed, out
    // of the session and no longer shown. The hook runs last, when openCount() no longer includes
    // this window.
    w.closed = true;
    w.active = false;
    m_session.leaveDisplayList(*w.list);
    w.shown.reset();
    w.object->dispatchClose();
    if (m_hooks.closed)
        m_hooks.closed(*w.object);
}

void SecondaryWindows::closeAll()
{
    // A listener may make another window meanwhile: the ones there now close.
    const std::vector<std::shared_ptr<Window>> windows = m_windows;
    for (const std::shared_ptr<Window>& w : windows)
        close(*w, false);
}

void SecondaryWindows::render()
{
    for (const std::shared_ptr<Window>& w : m_windows) {
        if (w->closed)
            continue;
        // Layout must come before drawing, so that the list is drawn for the size of its present
        // screen.
        if (!w->laidOut) {
            coreplayer::handleViewResize(*w->list, 0);
            w->laidOut = true;
        }
        w->list->render();
        w->screen->present();
    }
}

bool SecondaryWindows::writeSnapshots(const std::string& folder, int frame, std::string& failed) const
{
    for (const std::shared_ptr<Window>& w : m_windows) {
        if (w->closed)
            continue;
        // Window 2 at frame 7 gives "window-2-frame-0007.png". Two numbers of 11 characters each
        // make 40 characters and the terminator, which fits.
        char name[48];
        std::snprintf(name, sizeof name, "window-%d-frame-%04d.png", w->number, frame);
        const std::string path = (std::filesystem::path(folder) / name).string();
        render::LockablePixelStore* store = w->screen->getScreenSurface();
        std::string error;
        // The first failure ends the run, so later windows get no file for this frame.
        if (!store || !render::writeStorePngFile(*store, path, error)) {
            failed = path;
            return false;
        }
    }
    return true;
}

void SecondaryWindows::closedByUser(uint32_t shownId)
{
    // Without a shown form there is no id to match, so headless windows are passed over. The loop
    // ends right after the close, whose listeners may have added to m_windows.
    for (const std::shared_ptr<Window>& w : m_windows)
        if (!w->closed && w->shown && w->shown->id() == shownId) {
            close(*w, true);
            return;
        }
}

size_t SecondaryWindows::openCount() const
{
    return size_t(std::count_if(m_windows.begin(), m_windows.end(), [](const std::shared_ptr<Window>& w) { return !w->closed; }));
}

} // namespace shell
