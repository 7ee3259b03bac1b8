#pragma once
// A display list of sprites whose display objects are script dispatchers,
// hit-tested by the list, with a PointerInput installed on the player and
// a manual clock, and a View over the headless client with the shell of a
// desktop (the player counts clicks). Tests drive the input directly or
// through the shell; the events the listeners receive at their targets are
// logged as "<type>(<name>)". For the pointer input's tests, the View's and
// the SDL client's.

#include "base/SpinLock.h"
#include "player/core/platform/TestPlayer.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/display/surface/RenderSurface.h"
#include "player/events/input/InputEventObjects.h"
#include "player/events/pointer/PointerInput.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/ShellInput.h"
#include "player/events/view/View.h"
#include "tests/player/core/GlobalsFixture.h"
#include "tests/player/display/DisplayTreeTestSupport.h"
#include "tests/player/display/RenderTestSupport.h"
#include "tests/player/events/EventTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {

inline constexpr int32_t kPx = kTwipsPerPixel;

inline render::SRECT pixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return { x0 * kPx, x1 * kPx, y0 * kPx, y1 * kPx }; }

struct PointerClockHost final : PointerInput::Host {
    int64_t nowMs() const override { return now; }
    int32_t contentVersion() const override { return version; }
    bool closing() const override { return false; }
    int64_t now = 1000;
    int32_t version = 32;
};

class PointerLogFixture : public EventFixture {
protected:
    PointerLogFixture()
        : movie(32, true)
    {
        globals = std::make_unique<CTGlobals>(sandbox.options(false, false));
        globals->startup();
        globals->setPlayerFactory(&makePlayer);
        globals->initialize();
        player = globals->createPlayer(nullptr, nullptr);
        hooks = std::make_unique<RecordingHooks>(&h.gc);
        player->displayTree().scriptHooks = hooks.get();
        player->displayTree().drawer = &drawer;
        list = std::make_unique<DisplayList>(player, &h.gc);
        player->displayTree().rootList = list.get();
        list->setAntialiasFactor(4);
        render::MATRIX::setScaleFloat(4.0f / kPx, 4.0f / kPx, list->stageMatrix());
        list->setRenderTarget(&context);
        list->root()->setTimeline(&movie, false);
        stage = newDispatcher();
        stage->attach(list->root());
        stage->stage = true;
        stage->m_list = list.get();
        input = std::make_unique<PointerInput>(&h.gc, host);
        player->setPointerInput(input.get());
        // As the events layer's node hooks do.
        hooks->leaving = [this](SObject* node) { PointerInput::subtreeLeaving(player, node); };
        view = std::make_unique<View>(player, list.get());
        view->setViewClient(std::make_unique<RecordingViewClient>(300, 200));
        shell = std::make_unique<ShellInput>(*view);
        shell->setPlayerCountsClicks(true);
    }
    ~PointerLogFixture() override
    {
        shell.reset();
        view.reset();
        player->setPointerInput(nullptr);
        input.reset();
        for (TestDispatcherObject* o : objects)
            o->m_list = nullptr;
        stage->m_list = nullptr;
        player->displayTree() = DisplayTreeState();
        list->setRenderTarget(nullptr);
        list.reset();
        hooks.reset();
        // The nodes name the player; the world's collector finalizes them after it is gone.
        for (SObject* n : nodes)
            n->release();
        delete player;
        globals->shutdown();
        globals->terminate();
    }

    // A node of 'kind' under 'parent' (the stage by default) over 'area'
    // (pixels; empty: none); a sprite gets a peer and a script display
    // object that logs the pointer events it receives at their target.
    SObject* node(int32_t kind, const char* name, const render::SRECT& area, SObject* parent, int32_t depth)
    {
        SObject* n = keep(SObject::create(&h.gc, player));
        nodes.push_back(n);
        n->setName(name);
        characters.push_back(std::make_unique<SCharacter>(&movie, uint16_t(characters.size() + 1), kind, 0));
        characters.back()->bounds = area;
        n->setCharacter(characters.back().get(), false);
        timelines.push_back(std::make_unique<TestTimeline>(32, true));
        n->setTimeline(timelines.back().get(), false);
        n->setFlags(SObject::kVisible);
        (parent ? parent : list->root())->insertChild(n, depth);
        if (kind != kCharSprite)
            return n;
        hooks->attach(n);
        TestDispatcherObject* object = newDispatcher();
        object->attach(n);
        object->m_list = list.get();
        objects.push_back(object);
        logEvents(object, name);
        return n;
    }
    // Logs the pointer events 'object' receives at their target.
    void logEvents(TestDispatcherObject* object, const char* name)
    {
        // Entries of other phases (an ancestor hearing a bubbling event) stay unnamed.
        for (const char* type : kTypes)
            add(object, type, logger(name, [this, name](EventObject* e) {
                    if (e->phase() == EventObject::kAtTarget)
                        log.back() = utf8(e->get_type()) + "(" + name + ")";
                }));
    }
    // A sprite holding one shape over 'area' (empty: none).
    SObject* sprite(const char* name, const render::SRECT& area, SObject* parent = nullptr, int32_t depth = 1)
    {
        SObject* s = node(kCharSprite, name, render::SRECT::empty(), parent, depth);
        if (!area.isEmpty())
            node(kCharShape, "shape", area, s, 1);
        return s;
    }

    // Runs 'path' on the tree with its bounds computed.
    template<typename Path>
    void run(Path&& path)
    {
        list->calcRender();
        path();
    }
    // Straight to the pointer input, at points in pixels.
    bool mouseAt(int32_t code, double x, double y, int32_t clickCount = 0)
    {
        list->clearHitTestCache();
        return input->handleMouseEvent(list.get(), code, int32_t(x * kPx), int32_t(y * kPx), clickCount, nullptr);
    }
    bool touchAt(uint32_t phases, double x, double y, int32_t id = 1)
    {
        TouchEventData sample;
        sample.id = id;
        sample.primaryPoint = true;
        sample.x = float(x * kPx);
        sample.y = float(y * kPx);
        sample.stage = phases;
        list->clearHitTestCache();
        return input->handleTouchEvent(list.get(), sample, nullptr);
    }
    void click(double x, double y)
    {
        mouseAt(mouse::kLeftDown, x, y, -1);
        mouseAt(mouse::kLeftUp, x, y, -1);
    }
    // The events received at their targets since the last call, in order.
    std::string events()
    {
        std::string out;
        for (const std::string& entry : log)
            if (entry.find('(') != std::string::npos)
                out += (out.empty() ? "" : " ") + entry;
        log.clear();
        return out;
    }

    static ListedPlayer* makePlayer(CTGlobals& g, KKgc::GC* gc, CorePlayer* parent, bool owns) { return new TestPlayer(g, gc, parent, owns); }

    static constexpr const char* kTypes[] = { "mouseDown", "mouseUp", "click", "doubleClick", "releaseOutside",
        "rightMouseDown", "rightMouseUp", "rightClick", "mouseOver",
        "mouseOut", "rollOver", "rollOut", "touchBegin", "touchMove", "touchEnd", "touchTap", "touchOver", "touchOut",
        "touchRollOver", "touchRollOut", "gestureZoom" };

    GlobalsSandbox sandbox;
    std::unique_ptr<CTGlobals> globals;
    CorePlayer* player = nullptr;
    TestTimeline movie;
    std::vector<std::unique_ptr<TestTimeline>> timelines;
    std::vector<std::unique_ptr<SCharacter>> characters;
    std::vector<SObject*> nodes;
    std::unique_ptr<RecordingHooks> hooks;
    RectangleDrawer drawer;
    base::SpinLock storeLock;
    SoftwareDisplayContext context { nullptr, storeLock, 300, 200 };
    std::unique_ptr<DisplayList> list;
    TestDispatcherObject* stage = nullptr;
    std::vector<TestDispatcherObject*> objects;
    PointerClockHost host;
    std::unique_ptr<PointerInput> input;
    std::unique_ptr<View> view;
    std::unique_ptr<ShellInput> shell;
};

} // namespace coreplayer::test
