#pragma once
// The display tree's script hooks as the events layer answers them: a
// node's script object is its display object (SObject::displayObject), the
// tree events go to it as plain Events through dispatchSimpleEvent, and the
// subtree's pending listener registrations join the node's display list.
// It keeps the list of nodes waiting for their script construction, and
// the "renderState" events of video nodes found while the tree is drawn.
//
// Installs itself as the player's hooks on construction and removes itself
// on destruction (when still installed). Lives no longer than the player's
// collector, whose memory holds the lists.
//
// The questions only the display object classes can answer (construction,
// under construction, releasable, Shape, counters, button-mode Sprite,
// mouseEnabled, mouseChildren, doubleClickEnabled, hitArea, SimpleButton)
// go to the NodeObjectAnswers set on the hooks; without one they get the
// answer of a plain display object; so do the state objects of a button.

#include "gc/containers/GCList.h"
#include "gc/roots/GCRoot.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/events/nodes/NodeObjectAnswers.h"

#include <optional>
#include <string>
#include <vector>

namespace coreplayer {

class CorePlayer;
class EventDispatcherObject;

class NodeEventHooks final : public NodeScriptHooks {
public:
    explicit NodeEventHooks(CorePlayer& player);
    ~NodeEventHooks() override;
    NodeEventHooks(const NodeEventHooks&) = delete;
    NodeEventHooks& operator=(const NodeEventHooks&) = delete;

    const void* scriptObject(const SObject* node) override;
    void bindScriptObject(SObject* node, const void* object) override;
    void constructScriptObject(SObject* node) override;
    void detachScriptObject(SObject* node) override;
    bool underConstruction(const SObject* node) override;
    bool releasable(const SObject* node) override;
    bool isShape(const SObject* node) override;
    void counters(const SObject* node, int32_t& a, int32_t& b) override;
    void showButtonState(SObject* button, int32_t state) override;
    void buttonStateNodes(const SObject* button, SObject* out[4]) override;
    bool isButtonModeSprite(const SObject* node) override;
    // From the object answers, when set.
    bool mouseEnabled(const SObject* node) override;
    bool mouseChildren(const SObject* node) override;
    bool doubleClickEnabled(const SObject* node) override;
    SObject* hitAreaNode(const SObject* node) override;
    bool isSimpleButton(const SObject* node) override;
    // From the display object's ClipMemberPeer side, when it has one.
    int8_t clipMember(const SObject* node, std::string_view name) override;

    void queueForConstruction(SObject* node) override;
    bool constructionPending() override;
    void forgetSubtree(SObject* node) override;

    void dispatch(SObject* target, NodeEvent event, bool bubbles) override;
    // "resize" to the stage object of the list's root.
    void stageResized(DisplayList& list) override;
    // The child's object hears it (stageGeometryChanged).
    void stageChanged(SObject* node) override;
    // focusOut and focusIn as FocusEvents; the legacy notices wait for the legacy engine.
    void focusNotice(FocusNotice notice, DisplayList* list, SObject* target, SObject* other, int32_t argument) override;
    bool focusChangeRequest(SObject* current, SObject* next, int32_t reason, int32_t keyCode) override;
    void focusClick(SObject* node) override;
    // Kept for the node's display object (nothing without one), sent in
    // the order they came.
    void queueRenderState(SObject* node, const char* status, const std::string* codecInfo) override;
    void sendQueuedRenderStates() override;
    void attachSubtreeListeners(SObject* node) override;
    void subtreeLeaving(SObject* node) override;

    // Not owned; null restores the plain answers.
    void setObjectAnswers(NodeObjectAnswers* answers) { m_answers = answers; }

    // The nodes waiting for their script construction, in queue order.
    const KKgc::GCList<SObject>& waitingForConstruction() const { return *m_lists.waiting; }
    // Moves them to the end of 'into' (the queued-actions phase constructs them).
    void takeWaiting(KKgc::GCList<SObject>& into);

private:
    struct Lists {
        std::optional<KKgc::GCList<SObject>> waiting;
        // The targets of the queued "renderState" events.
        std::optional<KKgc::GCList<EventDispatcherObject>> renderTargets;
    };
    struct RenderState {
        std::string status;
        bool hasCodecInfo = false;
        std::string codecInfo;
    };
    CorePlayer& m_player;
    NodeObjectAnswers* m_answers = nullptr;
    Lists m_lists;
    // Parallel to renderTargets.
    std::vector<RenderState> m_renderStates;
    KKgc::GCRoot m_root;
};

} // namespace coreplayer
