#pragma once
// The player's pointer state and the dispatch of pointer input: what the
// pointer is over and the path it rolled over, which node each button went
// down on, the last click (for double clicks), the live touch points, the
// stylus hover point, the gesture target, and the mouse drag. Each action
// hit-tests the display list and turns into MouseEvents, TouchEvents and
// GestureEvents on the display objects of the nodes involved (nothing is
// made while nobody listens).
//
// Installs itself as the player's pointer handler on construction and
// removes itself on destruction (when still installed). Nodes are held
// weakly: a collected one counts as none. Main thread only; listeners may
// edit the tree while an action is handled.

#include "gc/containers/WeakRefList.h"
#include "gc/roots/GCRoot.h"
#include "player/core/input/PointerInputHandler.h"
#include "player/events/helpers/EventHelpers.h"
#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace coreplayer {

class CorePlayer;
class EventDispatcherObject;
class SObject;

class PointerInput final : public PointerInputHandler {
public:
    // Clicks of one node this close (ms) make a double click; pointer
    // state older than this is forgotten on the next move.
    static constexpr int64_t kDoubleClickMs = 500;

    // What the input reads of its player.
    class Host {
    public:
        virtual ~Host() = default;
        // The player clock (ms).
        virtual int64_t nowMs() const = 0;
        virtual int32_t contentVersion() const = 0;
        virtual bool closing() const = 0;
    };

    // The player's input, installed as its pointer handler.
    explicit PointerInput(CorePlayer& player);
    // An input for the nodes of 'gc' that no player calls (tests).
    PointerInput(KKgc::GC* gc, const Host& host);
    ~PointerInput() override;
    PointerInput(const PointerInput&) = delete;
    PointerInput& operator=(const PointerInput&) = delete;

    bool handleMouseEvent(DisplayList* list, int32_t code, int32_t x, int32_t y, int32_t clickCount, bool* prevented) override;
    bool handleTouchEvent(DisplayList* list, const TouchEventData& sample, bool* prevented) override;
    bool handleGestureEvent(DisplayList* list, const GestureData& gesture, bool* prevented) override;

    // ---- Dragging ----
    // Drags 'node' with the pointer from the last pointer position. The
    // bounds (pixels, in the parent's space, either order) limit its
    // translation; 'lockCenter' puts its origin under the pointer.
    void startDrag(SObject* node, bool lockCenter, bool hasBounds, double left, double top, double right,
                   double bottom) override;
    // Records the drop target on the dragged node (SObject::dropTarget).
    void stopDrag() override;
    void forgetStalePress(int64_t nowMs) override;
    bool dragging() const override { return m_drag.dragging; }
    // A touch point's drag runs the mouse drag's steps with its own state
    // and position swapped in; the mouse drag is left as it was.
    void startTouchDrag(int32_t touchId, SObject* node, bool lockCenter, bool hasBounds, double left, double top,
                        double right, double bottom) override;
    void stopTouchDrag(int32_t touchId) override;
    bool updateTouchDrag(int32_t touchId, int32_t x, int32_t y) override;
    // After every pointer move: the dragged node follows the point (view twips).
    void updateDrag(const render::SPOINT& pointer);
    // The node under the dragged one at the last pointer position.
    void updateDropTarget();
    // 'node' is about to leave its parent: when the pointer-over node lies
    // in its subtree, the path the next move rolls out of is saved now,
    // while the ancestors can still be found.
    void saveRollOverPath(SObject* node);
    // The same for the player's pointer input, when it is a PointerInput.
    static void subtreeLeaving(CorePlayer* player, SObject* node);
    SObject* draggedNode() const;
    SObject* dropTarget() const;

    // ---- State ----
    SObject* pointerOver() const;
    const render::SPOINT& lastPointer() const { return m_lastPointer; }
    void pointerPosition(int32_t& x, int32_t& y) const override
    {
        x = m_lastPointer.x;
        y = m_lastPointer.y;
    }
    bool touchPointLive(int32_t id) const { return m_touches.count(id) != 0; }
    const PointerButtons& buttons() const { return m_buttons; }

private:
    enum Slot : uint32_t {
        kOver,
        kLeftDown,
        kMiddleDown,
        kRightDown,
        kLastLeft,
        kLastMiddle,
        kLastRight,
        kGestureTarget,
        kDragged,
        kDropTarget,
        kFixedSlots,
    };
    struct DragState {
        bool dragging = false;
        bool lockCenter = false;
        render::SPOINT origin;
        render::SRECT bounds = render::SRECT::empty();
    };
    // Slot 0 is the pointer-over node's, never a touch point's.
    static constexpr uint32_t kNoSlot = 0;
    struct TouchPoint {
        TouchEventData sample;
        uint32_t nodeSlot = 0;
        uint32_t dragSlot = kNoSlot;
        DragState drag;
    };
    struct Roots {
        std::optional<KKgc::WeakRefList<SObject>> slots;
        std::optional<KKgc::WeakRefList<SObject>> savedPath;
    };
    using Path = KKgc::WeakRefList<SObject>;
    struct Names {
        const char* over;
        const char* out;
        const char* rollOver;
        const char* rollOut;
    };

    // The node or an ancestor below the list root is drawn in 3D.
    static bool drawnIn3D(const SObject* node);
    // The drag step of such a node: on its own plane, through its 3D matrix.
    void updateDrag3D(SObject* node, const render::SPOINT& pointer);
    SObject* slot(uint32_t index) const;
    void setSlot(uint32_t index, SObject* node);
    uint32_t newSlot();
    void freeSlot(uint32_t index);

    // Dispatch helpers: the node's display object, when it is a dispatcher.
    bool mouse(SObject* target, const char* type, bool bubbles, SObject* related, int32_t clickCount, bool relative = false);
    bool touch(SObject* target, const char* type, bool bubbles, const TouchEventData& sample, SObject* related);
    static qorex::String* typeString(EventDispatcherObject* target, const char* type);

    // The nodes from 'node' up to its list's root, innermost first.
    void pathOf(SObject* node, Path& out) const;
    static void dropCommonOuterPart(Path& a, Path& b);

    bool buttonDown(SObject* node, int32_t code, int32_t clickCount, bool* prevented);
    bool leftUp(SObject* hit, SObject* node, int32_t clickCount);
    bool otherUp(SObject* node, int32_t clickCount, uint32_t downSlot, uint32_t lastSlot, const char* upType,
                 const char* clickType, bool forgetDown);
    static bool doubleClickEnabled(SObject* node);
    int32_t upClickCount(SObject* h, SObject* d, SObject* l, int32_t clickCount) const;
    bool move(SObject* hit, SObject* node, int32_t code);

    void touchRollOver(TouchPoint& point, SObject* y, bool proximity, bool& any);
    void forgetTouchDrag(TouchPoint& point);
    // A drag of 'node' from 'origin' (the node's drag flags set).
    static DragState dragFrom(SObject* node, const render::SPOINT& origin, bool lockCenter, bool hasBounds, double left,
                              double top, double right, double bottom);
    // Runs stopDrag (stop) or updateDrag at 'pointer' with the touch
    // point's drag in place of the mouse's.
    void runTouchDrag(TouchPoint& point, const render::SPOINT& pointer, bool stop);
    void touchRollOutAll(TouchPoint& point, SObject* related, bool proximity, bool& any);

    class PlayerHost;
    std::unique_ptr<Host> m_ownHost;
    CorePlayer* m_player;
    const Host& m_host;
    KKgc::GC* m_gc;
    Roots m_roots;
    KKgc::GCRoot m_root;
    std::vector<uint32_t> m_freeSlots;
    // The time of the last left click; none is distinct from a click at 0 ms.
    std::optional<int64_t> m_lastClickTime;
    render::SPOINT m_lastPointer;
    // The list of the last mouse action (not held: the view's).
    DisplayList* m_lastList = nullptr;
    PointerButtons m_buttons;
    std::map<int32_t, TouchPoint> m_touches;
    std::optional<TouchPoint> m_hover;
    // The mouse drag.
    DragState m_drag;
};

} // namespace coreplayer
