/*
 * Builds a complete player around a display list, lets a test send pointer input through the shell
 * and the View, and hands back what the script listeners saw as one string. A test adds sprites,
 * drives the shell inside run() and then reads events(), which also empties the log for the next
 * step. Time stands still unless the test changes the host's clock. The player, its display tree
 * and the script objects hold plain pointers to objects the fixture owns, so the destructor
 * detaches them before it frees anything they point to.
 */
#pragma once
// A View over the headless client and a display list of sprites whose
// display objects are script dispatchers, with the player's PointerInput
// installed on a manual clock: the events the listeners receive at their
// targets are logged. For the View's pointer tests and the SDL client's.

#include "base/SpinLock.h"
#include "player/core/platform/TestPlayer.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/events/pointer/PointerInput.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/ShellInput.h"
#include "player/events/view/View.h"
#include "tests/player/core/GlobalsFixture.h"
#include "tests/player/display/DisplayTreeTestSupport.h"
#include "tests/player/display/RenderTestSupport.h"
#include "tests/player/events/EventTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {

inline constexpr int32_t kPx = kTwipsPerPixel;

// SRECT takes both x values before both y values, unlike the corner order of the parameters:
// pixels(0, 10, 50, 60) gives x 0 to 50 and y 10 to 60, each times kPx.
inline SRECT pixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return {x0 * kPx, x1 * kPx, y0 * kPx, y1 * kPx}; }

struct ClockHost final : PointerInput::Host {
    int64_t nowMs() const override { return now; }
    int32_t contentVersion() const override { return 32; }
    bool closing() const override { return false; }
    // The test advances this by hand, so intervals between clicks are exact and don't depend on
    // how fast the test runs.
    int64_t now = 1000;
};

class ViewPointerLog : public EventFixture {
protected:
    ViewPointerLog() : movie(32, true)
    {
        globals = std::make_unique<CTGlobals>(sandbox.options(false, false));
        globals->startup();
        // Set before createPlayer() below, so that the player comes from makePlayer.
        globals->setPlayerFactory(&makePlayer);
        globals->initialize();
        player = globals->createPlayer(nullptr, nullptr);
        hooks = std::make_unique<RecordingHooks>(&h.gc);
        player->displayTree().scriptHooks = hooks.get();
        player->displayTree().drawer = &drawer;
        list = std::make_unique<DisplayList>(player, &h.gc);
        player->displayTree().rootList = list.get();
        list->setAntialiasFactor(4);
        // One pixel, kPx twips, maps to 4 units, which agrees with the antialias factor of 4 set
        // above.
        MATRIX::setScaleFloat(4.0f / kPx, 4.0f / kPx, list->stageMatrix());
        list->setRenderTarget(&context);
        list->root()->setTimeline(&movie, false);
        stage = newDispatcher();
        stage->attach(list->root());
        stage->stage = true;
        stage->m_list = list.get();
        input = std::make_unique<PointerInput>(&h.gc, host);
        player->setPointerInput(input.get());
        view = std::make_unique<View>(player, list.get());
        // The client has the same 300 by 200 size as the display context.
        view->setViewClient(std::make_unique<RecordingViewClient>(300, 200));
        shell = std::make_unique<ShellInput>(*view);
        shell->setPlayerCountsClicks(true);
    }
    ~ViewPointerLog() override
    {
        // The shell was built on a reference to the View, so it goes first. The player is then
        // told to forget the pointer input before that is freed.
        shell.reset();
        view.reset();
        player->setPointerInput(nullptr);
        input.reset();
        // The script objects were created apart from the list and still point to it, so their
        // pointers are cleared before the list is freed.
        for (TestDispatcherObject* o : objects)
            o->m_list = nullptr;
        stage->m_list = nullptr;
        // An empty state drops the tree's pointers to the hooks, the drawer and the root list
        // while these still exist.
        player->displayTree() = DisplayTreeState();
        list->setRenderTarget(nullptr);
        list.reset();
        hooks.reset();
        // The fixture owns the player through a plain pointer. It goes after the objects built on
        // it and before the globals it was created from shut down.
        delete player;
        globals->shutdown();
        globals->terminate();
    }

    // A node of 'kind' under 'parent' (the stage by default) over 'area'
    // (pixels; empty: none); a sprite gets a script display object that logs
    // the pointer events it receives at their target.
    SObject* node(int32_t kind, const char* name, const SRECT& area, SObject* parent, int32_t depth)
    {
        SObject* n = keep(SObject::create(&h.gc, player));
        n->setName(name);
        // Ids count up from 1. The vector holds owning pointers, so the address given to a node
        // stays valid when the vector grows.
        characters.push_back(std::make_unique<SCharacter>(&movie, uint16_t(characters.size() + 1), kind, 0));
        characters.back()->bounds = area;
        n->setCharacter(characters.back().get(), false);
        timelines.push_back(std::make_unique<TestTimeline>(32, true));
        n->setTimeline(timelines.back().get(), false);
        n->setFlags(SObject::kVisible);
        (parent ? parent : list->root())->insertChild(n, depth);
        // Other kinds get no script object and log nothing; a shape serves as the area to hit.
        if (kind != kCharSprite)
            return n;
        hooks->attach(n);
        TestDispatcherObject* object = newDispatcher();
        object->attach(n);
        object->m_list = list.get();
        objects.push_back(object);
        // At the target (phase 2) the callback replaces the entry just logged with "type(name)";
        // in other phases the entry stays as the logger wrote it. The callback keeps the name
        // pointer and not a copy of the text, so name has to outlive the node, as a string literal
        // does.
        for (const char* type : {"mouseDown", "mouseUp", "click", "doubleClick", "releaseOutside", "mouseOver", "mouseOut", "rollOver", "rollOut"})
            add(object, type, logger(name, [this, name](EventObject* e) {
                    if (e->get_eventPhase() == 2)
                        log.back() = utf8(e->get_type()) + "(" + name + ")";
                }));
        return n;
    }
    // A sprite holding one shape over 'area'.
    SObject* sprite(const char* name, const SRECT& area, SObject* parent = nullptr, int32_t depth = 1)
    {
        SObject* s = node(kCharSprite, name, SRECT::empty(), parent, depth);
        node(kCharShape, "shape", area, s, 1);
        return s;
    }
    // Computes the list's render state first, so the input runs against nodes added or changed
    // since the last call.
    void run(const std::function<void()>& path)
    {
        list->calcRender();
        path();
    }
    // Joins the entries that contain a parenthesis, the mark of an event logged at its target, as
    // in "mouseDown(a) mouseUp(a)". The whole log is cleared, skipped entries included, so the
    // next call reports only what came later.
    std::string events()
    {
        std::string out;
        for (const std::string& entry : log)
            if (entry.find('(') != std::string::npos)
                out += (out.empty() ? "" : " ") + entry;
        log.clear();
        return out;
    }
    static CorePlayer* makePlayer(CTGlobals& g, KKgc::GC* gc, CorePlayer* parent, bool owns) { return new TestPlayer(g, gc, parent, owns); }

    GlobalsSandbox sandbox;
    std::unique_ptr<CTGlobals> globals;
    CorePlayer* player = nullptr;
    TestTimeline movie;
    std::vector<std::unique_ptr<TestTimeline>> timelines;
    std::vector<std::unique_ptr<SCharacter>> characters;
    std::unique_ptr<RecordingHooks> hooks;
    RectangleDrawer drawer;
    // Declared ahead of the context, which is constructed with a reference to it.
    base::SpinLock storeLock;
    SoftwareDisplayContext context {nullptr, storeLock, 300, 200};
    std::unique_ptr<DisplayList> list;
    TestDispatcherObject* stage = nullptr;
    std::vector<TestDispatcherObject*> objects;
    // Declared ahead of the pointer input, which is constructed on it.
    ClockHost host;
    std::unique_ptr<PointerInput> input;
    std::unique_ptr<View> view;
    std::unique_ptr<ShellInput> shell;
};

} // namespace coreplayer::test
