#include "player/events/pointer/PointerInput.h"

#include "player/core/player/CorePlayer.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/Units.h"
#include "player/display/surface/RenderSurface.h"
#include "player/display/surface/Surface3D.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/pointer/InputVersionRules.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

namespace {

constexpr uint32_t kPhaseOrder[] = { TouchEventData::kBegin, TouchEventData::kHoverBegin, TouchEventData::kHoverMove,
                                     TouchEventData::kHoverEnd, TouchEventData::kMove, TouchEventData::kEnd };

EventDispatcherObject* objectOf(SObject* node) { return node ? EventDispatcherObject::ofNode(node) : nullptr; }

bool isMove(int32_t code)
{
    return code == mouse::kMove || code == mouse::kMoveRelative || code == mouse::kRefresh || code == mouse::kRefreshOverNothing;
}

} // namespace

class PointerInput::PlayerHost final : public Host {
public:
    explicit PlayerHost(CorePlayer& player) : m_player(player) { }
    int64_t nowMs() const override { return m_player.clock().nowMs(); }
    int32_t contentVersion() const override { return m_player.contentVersion(); }
    bool closing() const override { return m_player.isClosing(); }

private:
    CorePlayer& m_player;
};

PointerInput::PointerInput(CorePlayer& player)
    : m_ownHost(std::make_unique<PlayerHost>(player))
    , m_player(&player)
    , m_host(*m_ownHost)
    , m_gc(player.gc())
    , m_root(m_gc, &m_roots, sizeof m_roots)
{
    m_roots.slots.emplace(m_gc, kFixedSlots);
    for (uint32_t i = 0; i < kFixedSlots; ++i)
        m_roots.slots->add(nullptr);
    m_roots.savedPath.emplace(m_gc, 0);
    player.setPointerInput(this);
}

PointerInput::PointerInput(KKgc::GC* gc, const Host& host)
    : m_player(nullptr)
    , m_host(host)
    , m_gc(gc)
    , m_root(m_gc, &m_roots, sizeof m_roots)
{
    m_roots.slots.emplace(m_gc, kFixedSlots);
    for (uint32_t i = 0; i < kFixedSlots; ++i)
        m_roots.slots->add(nullptr);
    m_roots.savedPath.emplace(m_gc, 0);
}

PointerInput::~PointerInput()
{
    if (m_player && m_player->pointerInput() == this)
        m_player->setPointerInput(nullptr);
    m_roots.savedPath.reset();
    m_roots.slots.reset();
}

// ---- Slots ----

SObject* PointerInput::slot(uint32_t index) const { return m_roots.slots->get(index); }

void PointerInput::setSlot(uint32_t index, SObject* node) { m_roots.slots->set(index, node); }

uint32_t PointerInput::newSlot()
{
    if (!m_freeSlots.empty()) {
        const uint32_t index = m_freeSlots.back();
        m_freeSlots.pop_back();
        return index;
    }
    m_roots.slots->add(nullptr);
    return m_roots.slots->length() - 1;
}

void PointerInput::freeSlot(uint32_t index)
{
    setSlot(index, nullptr);
    m_freeSlots.push_back(index);
}

SObject* PointerInput::pointerOver() const { return slot(kOver); }
SObject* PointerInput::draggedNode() const { return slot(kDragged); }
SObject* PointerInput::dropTarget() const { return slot(kDropTarget); }

// ---- Dispatch ----

qorex::String* PointerInput::typeString(EventDispatcherObject* target, const char* type)
{
    PlayerOxmCore* core = target->playerCore();
    return core ? core->strings().internStringLatin1(type) : nullptr;
}

bool PointerInput::mouse(SObject* target, const char* type, bool bubbles, SObject* related, int32_t clickCount, bool relative)
{
    EventDispatcherObject* object = objectOf(target);
    if (!object)
        return false;
    bool dispatched = false;
    dispatchMouseEvent(object, typeString(object, type), bubbles, false, m_lastPointer.x, m_lastPointer.y, objectOf(related), 0,
                       clickCount, m_buttons, &dispatched, relative);
    return dispatched;
}

bool PointerInput::touch(SObject* target, const char* type, bool bubbles, const TouchEventData& sample, SObject* related)
{
    EventDispatcherObject* object = objectOf(target);
    if (!object)
        return false;
    bool dispatched = false;
    dispatchTouchEvent(object, typeString(object, type), bubbles, false, sample, objectOf(related), &dispatched);
    return dispatched;
}

void PointerInput::pathOf(SObject* node, Path& out) const
{
    for (SObject* n = node; n; n = n->parent()) {
        if (objectOf(n))
            out.add(n);
    }
}

void PointerInput::saveRollOverPath(SObject* node)
{
    SObject* over = slot(kOver);
    if (!node || !over || !(over == node || over->isDescendantOf(node)))
        return;
    m_roots.savedPath->clear();
    pathOf(over, *m_roots.savedPath);
}

void PointerInput::subtreeLeaving(CorePlayer* player, SObject* node)
{
    if (auto* input = dynamic_cast<PointerInput*>(player ? player->pointerInput() : nullptr))
        input->saveRollOverPath(node);
}

void PointerInput::dropCommonOuterPart(Path& a, Path& b)
{
    if (a.length() == 0 || b.length() == 0) {
        // The stage itself is not rolled over.
        Path& other = a.length() ? a : b;
        if (other.length())
            other.removeAt(other.length() - 1);
        return;
    }
    while (a.length() && b.length() && a.last() == b.last()) {
        a.removeAt(a.length() - 1);
        b.removeAt(b.length() - 1);
    }
}

// ---- Mouse ----

bool PointerInput::handleMouseEvent(DisplayList* list, int32_t code, int32_t x, int32_t y, int32_t clickCount, bool* prevented)
{
    if (prevented)
        *prevented = false;
    if (m_host.closing() || !list || code <= 0 || code > mouse::kMoveRelative)
        return false;
    m_lastPointer = { x, y };
    m_lastList = list;
    SObject* hit = code == mouse::kRefreshOverNothing ? nullptr : list->hitTest(m_lastPointer);
    SObject* node = hit ? hit : list->root();
    if (!node)
        return false;
    if (code == mouse::kMove || code == mouse::kMoveRelative)
        updateDrag(m_lastPointer);
    switch (code) {
    case mouse::kLeftDown:
    case mouse::kRightDown:
    case mouse::kMiddleDown:
        return buttonDown(node, code, clickCount, prevented);
    case mouse::kLeftUp:
        m_buttons.left = false;
        return leftUp(hit, node, clickCount);
    case mouse::kRightUp:
        m_buttons.right = false;
        return otherUp(node, clickCount, kRightDown, kLastRight, "rightMouseUp", "rightClick", false);
    case mouse::kMiddleUp:
        m_buttons.middle = false;
        return otherUp(node, clickCount, kMiddleDown, kLastMiddle, "middleMouseUp", "middleClick", true);
    case mouse::kDoubleClick: {
        // As for the player's own double clicks, only an object that has
        // them enabled receives one.
        const bool any = doubleClickEnabled(node) && mouse(node, "doubleClick", true, nullptr, 2);
        setSlot(kLastLeft, nullptr);
        m_lastClickTime.reset();
        return any;
    }
    default:
        return isMove(code) && move(hit, node, code);
    }
}

bool PointerInput::buttonDown(SObject* node, int32_t code, int32_t clickCount, bool* prevented)
{
    const uint32_t down = code == mouse::kLeftDown ? kLeftDown : code == mouse::kRightDown ? kRightDown : kMiddleDown;
    const uint32_t last = code == mouse::kLeftDown ? kLastLeft : code == mouse::kRightDown ? kLastRight : kLastMiddle;
    const char* type = code == mouse::kLeftDown ? "mouseDown" : code == mouse::kRightDown ? "rightMouseDown" : "middleMouseDown";
    (code == mouse::kLeftDown ? m_buttons.left : code == mouse::kRightDown ? m_buttons.right : m_buttons.middle) = true;
    if (code != mouse::kMiddleDown)
        setSlot(down, node);
    if (clickCount >= 2 && slot(last) != node) {
        setSlot(last, nullptr);
        clickCount = 1;
    }
    EventDispatcherObject* object = objectOf(node);
    bool dispatched = false;
    bool wasPrevented = false;
    if (object)
        wasPrevented = dispatchMouseEvent(object, typeString(object, type), true, false, m_lastPointer.x, m_lastPointer.y, nullptr, 0,
                                          clickCount, m_buttons, &dispatched);
    if (prevented)
        *prevented = wasPrevented;
    if (code == mouse::kMiddleDown)
        setSlot(down, node);
    return dispatched;
}

int32_t PointerInput::upClickCount(SObject* h, SObject* d, SObject* l, int32_t clickCount) const
{
    const bool over = h && h == d;
    if (!h || clickCount == 0)
        return 0;
    if (clickCount == 1)
        return over ? 1 : 0;
    if (over && h == l)
        return clickCount;
    return over ? 1 : 0;
}

bool PointerInput::doubleClickEnabled(SObject* node)
{
    NodeScriptHooks* hooks = node ? node->scriptHooks() : nullptr;
    return hooks && hooks->doubleClickEnabled(node);
}

// The node released over is the event node: the list's root when nothing
// was hit, so a press and release over nothing click the stage.
bool PointerInput::leftUp(SObject* hit, SObject* node, int32_t clickCount)
{
    SObject* h = node;
    SObject* d = slot(kLeftDown);
    SObject* l = slot(kLastLeft);
    const bool over = h && h == d;
    const bool menu = hit && hit == node && node->tracksAsMenu();
    const int64_t now = m_host.nowMs();
    if (clickCount == -1) {
        clickCount = 0;
        if (h && (over || menu)) {
            if (h == l && m_lastClickTime && now - *m_lastClickTime < kDoubleClickMs && doubleClickEnabled(h)) {
                setSlot(kLastLeft, nullptr);
                m_lastClickTime.reset();
                clickCount = 2;
            } else {
                m_lastClickTime = now;
                if (h != l)
                    setSlot(kLastLeft, h);
            }
        } else {
            setSlot(kLastLeft, nullptr);
            m_lastClickTime.reset();
        }
    } else {
        clickCount = upClickCount(h, d, l, clickCount);
    }
    bool any = mouse(node, "mouseUp", true, nullptr, clickCount);
    if (versions::sendsReleaseOutside(m_host.contentVersion()) && d && objectOf(d) && objectOf(d) != objectOf(node))
        any |= mouse(d, "releaseOutside", true, nullptr, 0);
    if (h && objectOf(node) && (over || menu)) {
        const bool twice = clickCount == 2 && doubleClickEnabled(h);
        any |= mouse(node, twice ? "doubleClick" : "click", true, nullptr, clickCount);
        setSlot(kLastLeft, h);
    }
    setSlot(kLeftDown, nullptr);
    return any;
}

bool PointerInput::otherUp(SObject* node, int32_t clickCount, uint32_t downSlot, uint32_t lastSlot, const char* upType,
                           const char* clickType, bool forgetDown)
{
    SObject* m = node;
    SObject* r = slot(downSlot);
    clickCount = upClickCount(m, r, slot(lastSlot), clickCount);
    bool any = mouse(node, upType, true, nullptr, clickCount);
    if (m && m == r) {
        any |= mouse(node, clickType, true, nullptr, clickCount);
        setSlot(lastSlot, m);
    }
    if (forgetDown)
        setSlot(downSlot, nullptr);
    return any;
}

void PointerInput::forgetStalePress(int64_t nowMs)
{
    if (m_lastClickTime && slot(kLastLeft) && nowMs - *m_lastClickTime > kDoubleClickMs) {
        setSlot(kLastLeft, nullptr);
        m_lastClickTime.reset();
    }
}

bool PointerInput::move(SObject* hit, SObject* node, int32_t code)
{
    bool any = false;
    forgetStalePress(m_host.nowMs());
    if (code == mouse::kMove || code == mouse::kMoveRelative) {
        any |= mouse(node, "mouseMove", true, nullptr, 0, code == mouse::kMoveRelative);
        m_lastClickTime.reset();
    }
    KKgc::GC* gc = m_gc;
    Path fresh(gc, 8);
    Path old(gc, 8);
    pathOf(node, fresh);
    SObject* w = slot(kOver);
    // On the display list: its node is in the tree of a list's root (a
    // list whose stage has no script object yet counts as well).
    if (w && objectOf(w) && w->isOnStage()) {
        m_roots.savedPath->clear();
        pathOf(w, old);
    } else {
        old.addAll(*m_roots.savedPath);
        m_roots.savedPath->clear();
    }
    dropCommonOuterPart(fresh, old);
    const bool innermostFirst = versions::rollsOverInnermostFirst(m_host.contentVersion());
    auto each = [](Path& path, bool inward, auto&& step) {
        const uint32_t n = path.length();
        for (uint32_t i = 0; i < n; ++i) {
            SObject* entry = path.get(inward ? n - 1 - i : i);
            if (entry)
                step(entry);
        }
    };
    if (hit && !w) {
        setSlot(kOver, hit);
        if (objectOf(node)) {
            each(fresh, false, [&](SObject* e) { any |= mouse(e, "rollOver", false, nullptr, 0); });
            any |= mouse(node, "mouseOver", true, nullptr, 0);
        }
    } else if (hit && w != hit) {
        setSlot(kOver, hit);
        if (objectOf(w)) {
            any |= mouse(w, "mouseOut", true, node, 0);
            each(old, false, [&](SObject* e) { any |= mouse(e, "rollOut", false, node, 0); });
        }
        if (objectOf(node)) {
            each(fresh, !innermostFirst, [&](SObject* e) { any |= mouse(e, "rollOver", false, w, 0); });
            any |= mouse(node, "mouseOver", true, w, 0);
        }
    } else if (!hit && w) {
        setSlot(kOver, nullptr);
        if (objectOf(w)) {
            any |= mouse(w, "mouseOut", true, nullptr, 0);
            each(old, !innermostFirst, [&](SObject* e) { any |= mouse(e, "rollOut", false, nullptr, 0); });
        }
    }
    return any;
}

// ---- Touch ----

bool PointerInput::handleTouchEvent(DisplayList* list, const TouchEventData& sample, bool* prevented)
{
    if (prevented)
        *prevented = false;
    if (m_host.closing() || !list)
        return false;
    SObject* hit = list->hitTest({ int32_t(sample.x), int32_t(sample.y) });
    SObject* target = hit ? hit : list->root();
    if (!target || !objectOf(target))
        return false;
    bool any = false;
    uint32_t left = sample.stage;
    for (uint32_t phase : kPhaseOrder) {
        if (!(left & phase))
            continue;
        left &= ~phase;
        switch (phase) {
        case TouchEventData::kBegin: {
            auto found = m_touches.find(sample.id);
            TouchPoint& point = found != m_touches.end() ? found->second : m_touches[sample.id];
            if (found == m_touches.end())
                point.nodeSlot = newSlot();
            forgetTouchDrag(point);
            point.sample = sample;
            setSlot(point.nodeSlot, target);
            any |= touch(target, "touchBegin", true, sample, nullptr);
            break;
        }
        case TouchEventData::kHoverBegin:
            if (m_hover)
                freeSlot(m_hover->nodeSlot);
            m_hover = TouchPoint {};
            m_hover->sample = sample;
            m_hover->nodeSlot = newSlot();
            any |= touch(target, "proximityBegin", true, sample, nullptr);
            break;
        case TouchEventData::kHoverMove:
            if (!m_hover)
                return true;
            any |= touch(target, "proximityMove", true, sample, nullptr);
            m_hover->sample = sample;
            touchRollOver(*m_hover, target, true, any);
            break;
        case TouchEventData::kHoverEnd:
            if (!m_hover)
                return true;
            any |= touch(target, "proximityEnd", true, sample, nullptr);
            touchRollOutAll(*m_hover, nullptr, true, any);
            freeSlot(m_hover->nodeSlot);
            m_hover.reset();
            break;
        case TouchEventData::kMove: {
            auto found = m_touches.find(sample.id);
            if (found == m_touches.end())
                return true;
            found->second.sample = sample;
            if (sample.stage == TouchEventData::kMove)
                any |= touch(target, "touchMove", true, sample, nullptr);
            touchRollOver(found->second, target, false, any);
            break;
        }
        case TouchEventData::kEnd: {
            auto found = m_touches.find(sample.id);
            if (found == m_touches.end())
                return true;
            any |= touch(target, "touchEnd", true, sample, nullptr);
            SObject* began = slot(found->second.nodeSlot);
            if ((began && began == target) || (hit == target && target->tracksAsMenu()))
                any |= touch(target, "touchTap", true, sample, nullptr);
            touchRollOutAll(found->second, nullptr, false, any);
            freeSlot(found->second.nodeSlot);
            forgetTouchDrag(found->second);
            m_touches.erase(found);
            break;
        }
        default:
            break;
        }
    }
    return any;
}

void PointerInput::touchRollOver(TouchPoint& point, SObject* y, bool proximity, bool& any)
{
    const Names names = proximity ? Names { "proximityOver", "proximityOut", "proximityRollOver", "proximityRollOut" }
                                  : Names { "touchOver", "touchOut", "touchRollOver", "touchRollOut" };
    SObject* x = slot(point.nodeSlot);
    if (x == y)
        return;
    KKgc::GC* gc = m_gc;
    Path fresh(gc, 8);
    Path old(gc, 8);
    if (y)
        pathOf(y, fresh);
    if (x && objectOf(x) && x->isOnStage())
        pathOf(x, old);
    dropCommonOuterPart(fresh, old);
    const TouchEventData& sample = point.sample;
    if (y && !x) {
        setSlot(point.nodeSlot, y);
        for (uint32_t i = 0; i < fresh.length(); ++i) {
            if (SObject* e = fresh.get(i))
                any |= touch(e, names.rollOver, false, sample, nullptr);
        }
        any |= touch(y, names.over, true, sample, nullptr);
        return;
    }
    if (!x)
        return;
    if (objectOf(x)) {
        bool proximityOut = false;
        if (y && sample.primaryPoint && !proximity && m_hover && slot(m_hover->nodeSlot) == x) {
            any |= touch(x, "proximityOut", true, sample, y);
            setSlot(m_hover->nodeSlot, nullptr);
            proximityOut = true;
        }
        any |= touch(x, names.out, true, sample, y);
        for (uint32_t i = 0; i < old.length(); ++i) {
            SObject* e = old.get(i);
            if (!e)
                continue;
            if (proximityOut)
                any |= touch(e, "proximityRollOut", false, sample, y);
            any |= touch(e, names.rollOut, false, sample, y);
        }
    }
    if (y && objectOf(y)) {
        for (uint32_t i = 0; i < fresh.length(); ++i) {
            if (SObject* e = fresh.get(i))
                any |= touch(e, names.rollOver, false, sample, x);
        }
        any |= touch(y, names.over, true, sample, x);
    }
    setSlot(point.nodeSlot, y);
}

void PointerInput::touchRollOutAll(TouchPoint& point, SObject* related, bool proximity, bool& any)
{
    SObject* x = slot(point.nodeSlot);
    if (!x || !objectOf(x))
        return;
    any |= touch(x, proximity ? "proximityOut" : "touchOut", true, point.sample, nullptr);
    Path path(m_gc, 8);
    pathOf(x, path);
    for (uint32_t i = 0; i < path.length(); ++i) {
        if (SObject* e = path.get(i))
            any |= touch(e, proximity ? "proximityRollOut" : "touchRollOut", false, point.sample, related);
    }
}

// ---- Gestures ----

bool PointerInput::handleGestureEvent(DisplayList* list, const GestureData& gesture, bool* prevented)
{
    if (prevented)
        *prevented = false;
    if (m_host.closing() || !list || !gesture.type)
        return false;
    SObject* target = gesture.phase != 0 ? slot(kGestureTarget) : nullptr;
    if (!target) {
        SObject* hit = list->hitTest({ gesture.x, gesture.y });
        target = hit ? hit : list->root();
        setSlot(kGestureTarget, target);
    }
    EventDispatcherObject* object = objectOf(target);
    if (!object)
        return false;
    bool dispatched = false;
    const bool wasPrevented = dispatchGestureEvent(object, typeString(object, gesture.type), true, false, gesture, &dispatched);
    if (prevented)
        *prevented = wasPrevented;
    return dispatched;
}

// ---- Dragging ----

PointerInput::DragState PointerInput::dragFrom(SObject* node, const render::SPOINT& origin, bool lockCenter, bool hasBounds,
                                               double left, double top, double right, double bottom)
{
    DragState drag;
    drag.dragging = node != nullptr;
    if (node) {
        node->setFlags(SObject::kScriptMoved);
        if (lockCenter)
            node->setFlags(SObject::kDragLockCenter);
        else
            node->clearFlags(SObject::kDragLockCenter);
    }
    drag.origin = origin;
    drag.lockCenter = lockCenter;
    if (hasBounds) {
        auto twips = [](double v) { return int32_t(std::lround(v * kTwipsPerPixel)); };
        drag.bounds = { twips(std::min(left, right)), twips(std::max(left, right)), twips(std::min(top, bottom)),
                        twips(std::max(top, bottom)) };
    }
    return drag;
}

void PointerInput::startDrag(SObject* node, bool lockCenter, bool hasBounds, double left, double top, double right,
                             double bottom)
{
    setSlot(kDragged, node);
    m_drag = dragFrom(node, m_lastPointer, lockCenter, hasBounds, left, top, right, bottom);
}

void PointerInput::stopDrag()
{
    if (!m_drag.dragging)
        return;
    updateDropTarget();
    if (SObject* node = slot(kDragged))
        node->setDropTarget(slot(kDropTarget));
    setSlot(kDragged, nullptr);
    m_drag.dragging = false;
}

void PointerInput::startTouchDrag(int32_t touchId, SObject* node, bool lockCenter, bool hasBounds, double left,
                                  double top, double right, double bottom)
{
    auto found = m_touches.find(touchId);
    if (found == m_touches.end())
        return;
    TouchPoint& point = found->second;
    if (point.dragSlot == kNoSlot)
        point.dragSlot = newSlot();
    setSlot(point.dragSlot, node);
    const render::SPOINT at { int32_t(point.sample.x), int32_t(point.sample.y) };
    point.drag = dragFrom(node, at, lockCenter, hasBounds, left, top, right, bottom);
}

void PointerInput::stopTouchDrag(int32_t touchId)
{
    auto found = m_touches.find(touchId);
    if (found == m_touches.end() || !found->second.drag.dragging)
        return;
    TouchPoint& point = found->second;
    runTouchDrag(point, { int32_t(point.sample.x), int32_t(point.sample.y) }, true);
    forgetTouchDrag(point);
}

bool PointerInput::updateTouchDrag(int32_t touchId, int32_t x, int32_t y)
{
    auto found = m_touches.find(touchId);
    if (found == m_touches.end() || !found->second.drag.dragging)
        return false;
    runTouchDrag(found->second, { x, y }, false);
    return true;
}

void PointerInput::runTouchDrag(TouchPoint& point, const render::SPOINT& pointer, bool stop)
{
    const DragState mouseDrag = m_drag;
    const render::SPOINT mousePointer = m_lastPointer;
    SObject* mouseNode = slot(kDragged);
    SObject* mouseDrop = slot(kDropTarget);
    m_drag = point.drag;
    m_lastPointer = pointer;
    setSlot(kDragged, slot(point.dragSlot));
    if (stop)
        stopDrag();
    else
        updateDrag(pointer);
    point.drag = m_drag;
    setSlot(point.dragSlot, slot(kDragged));
    m_drag = mouseDrag;
    m_lastPointer = mousePointer;
    setSlot(kDragged, mouseNode);
    setSlot(kDropTarget, mouseDrop);
}

void PointerInput::forgetTouchDrag(TouchPoint& point)
{
    if (point.dragSlot != kNoSlot)
        freeSlot(point.dragSlot);
    point.dragSlot = kNoSlot;
    point.drag = DragState {};
}

void PointerInput::updateDrag(const render::SPOINT& pointer)
{
    if (m_host.closing() || !m_drag.dragging)
        return;
    SObject* node = slot(kDragged);
    if (!node || !node->isOnStage()) {
        setSlot(kDragged, nullptr);
        m_drag.dragging = false;
        return;
    }
    SObject* parent = node->parent();
    if (!parent)
        return;
    if (drawnIn3D(node)) {
        updateDrag3D(node, pointer);
        return;
    }
    // Parent space to stage twips (M) and back (I), through the parent chain.
    auto toStage = [&](int32_t x, int32_t y) { return parent->localToGlobal(TwipsPoint(x, y)).p; };
    auto toLocal = [&](const render::SPOINT& p) { return parent->globalToLocal(TwipsPoint(p)).p; };
    auto linear = [](auto&& map, const render::SPOINT& v) {
        const render::SPOINT a = map(render::SPOINT { v.x, v.y });
        const render::SPOINT o = map(render::SPOINT { 0, 0 });
        return render::SPOINT { a.x - o.x, a.y - o.y };
    };
    auto mapStage = [&](const render::SPOINT& p) { return toStage(p.x, p.y); };
    render::MATRIX& m = node->matrix();
    const render::SPOINT old { m.tx, m.ty };
    render::SPOINT next;
    if (m_drag.lockCenter) {
        next = toLocal(pointer);
    } else {
        const render::SPOINT d = linear(toLocal, render::SPOINT { pointer.x - m_drag.origin.x, pointer.y - m_drag.origin.y });
        next = { old.x + d.x, old.y + d.y };
    }
    render::SPOINT newPointer = pointer;
    if (!m_drag.bounds.isEmpty()) {
        next.x = std::clamp(next.x, m_drag.bounds.xmin, m_drag.bounds.xmax);
        next.y = std::clamp(next.y, m_drag.bounds.ymin, m_drag.bounds.ymax);
        if (m_drag.lockCenter) {
            newPointer = mapStage(next);
        } else {
            const render::SPOINT d = linear(mapStage, render::SPOINT { old.x - next.x, old.y - next.y });
            newPointer = { m_drag.origin.x - d.x, m_drag.origin.y - d.y };
        }
    }
    m.tx = next.x;
    m.ty = next.y;
    node->modify(SObject::kChanged);
    m_drag.origin = newPointer;
    updateDropTarget();
}

bool PointerInput::drawnIn3D(const SObject* node)
{
    for (const SObject* n = node; n && n->parent(); n = n->parent()) {
        if (n->is3D())
            return true;
    }
    return false;
}

void PointerInput::updateDrag3D(SObject* node, const render::SPOINT& pointer)
{
    // The pointer and the origin on the node's own plane, then through the
    // node's 3D matrix (rows 0 and 1, the translation row) into its parent.
    const render::SPOINT p = node->globalToLocal(TwipsPoint(pointer)).p;
    const render::SPOINT o = node->globalToLocal(TwipsPoint(m_drag.origin)).p;
    Surface3D* own = node->is3D() ? node->aux().cacheSurface->surface3D() : nullptr;
    render::Matrix44 m;
    if (own)
        m = own->matrix;
    else
        render::Matrix3DMath::fromMATRIX(m, node->matrix(), 1.0f);
    double x, y, z;
    if (m_drag.lockCenter) {
        x = p.x * double(m[0]) + p.y * double(m[4]) + m[12];
        y = p.x * double(m[1]) + p.y * double(m[5]) + m[13];
        z = p.x * double(m[2]) + p.y * double(m[6]) + m[14];
    } else {
        const double dx = double(p.x) - o.x, dy = double(p.y) - o.y;
        x = m[12] + dx * m[0] + dy * m[4];
        y = m[13] + dx * m[1] + dy * m[5];
        z = m[14] + dx * m[2] + dy * m[6];
    }
    render::SPOINT origin = pointer;
    if (!m_drag.bounds.isEmpty()) {
        const double cx = std::clamp(x, double(m_drag.bounds.xmin), double(m_drag.bounds.xmax));
        const double cy = std::clamp(y, double(m_drag.bounds.ymin), double(m_drag.bounds.ymax));
        // Without the centre locked, a held coordinate keeps the old origin's.
        if (!m_drag.lockCenter && cx != x)
            origin.x = m_drag.origin.x;
        if (!m_drag.lockCenter && cy != y)
            origin.y = m_drag.origin.y;
        x = cx;
        y = cy;
    }
    if (own) {
        own->matrix[12] = float(x);
        own->matrix[13] = float(y);
        own->matrix[14] = float(z);
        own->matrixValid = false;
        own->invalidateComponents();
        node->aux().cacheSurface->setCacheDirty(true);
    } else {
        node->matrix().tx = int32_t(std::lround(x));
        node->matrix().ty = int32_t(std::lround(y));
    }
    node->modify(SObject::kChanged);
    m_drag.origin = origin;
    updateDropTarget();
}

void PointerInput::updateDropTarget()
{
    SObject* node = slot(kDragged);
    DisplayList* list = m_lastList ? m_lastList : node ? node->getDisplayList() : nullptr;
    if (!node || !list)
        return;
    const bool visible = (node->flags() & SObject::kVisible) != 0;
    node->clearFlags(SObject::kVisible);
    list->clearHitTestCache();
    SObject* under = list->hitTestShapesAt(m_lastPointer);
    if (visible)
        node->setFlags(SObject::kVisible);
    list->clearHitTestCache();
    setSlot(kDropTarget, under);
}

} // namespace coreplayer
