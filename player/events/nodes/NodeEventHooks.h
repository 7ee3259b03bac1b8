#pragma once
// The display tree's script hooks as the events layer answers them: a
// node's script object is its display object (SObject::displayObject), the
// tree events go to it as plain Events through dispatchSimpleEvent, and the
// subtree's pending listener registrations join the node's display list.
// It keeps the list of nodes waiting for their script construction.
//
// Installs itself as the player's hooks on construction and removes itself
// on destruction (when still installed). Lives no longer than the player's
// collector, whose memory holds the lists.
//
// The display object classes (Shape, Sprite, SimpleButton and their
// construction) are not built yet: the questions only they can answer get
// the answer of a plain display object (no construction to run, nothing
// under construction, so no list of nodes under construction, releasable,
// not a Shape, no counters, no button states, not a button-mode Sprite).

#include "gc/containers/GCList.h"
#include "gc/roots/GCRoot.h"
#include "player/display/hooks/NodeScriptHooks.h"

#include <optional>

namespace coreplayer {

class CorePlayer;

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
    // From the display object's InteractivePeer side, when it has one.
    bool mouseEnabled(const SObject* node) override;
    bool mouseChildren(const SObject* node) override;
    bool doubleClickEnabled(const SObject* node) override;
    SObject* hitAreaNode(const SObject* node) override;
    bool isSimpleButton(const SObject* node) override;

    void queueForConstruction(SObject* node) override;
    bool constructionPending() override;
    void forgetSubtree(SObject* node) override;

    void dispatch(SObject* target, NodeEvent event, bool bubbles) override;
    void attachSubtreeListeners(SObject* node) override;
    void subtreeLeaving(SObject* node) override;

    // The nodes waiting for their script construction, in queue order.
    const KKgc::GCList<SObject>& waitingForConstruction() const { return *m_lists.waiting; }

private:
    struct Lists {
        std::optional<KKgc::GCList<SObject>> waiting;
    };
    CorePlayer& m_player;
    Lists m_lists;
    KKgc::GCRoot m_root;
};

} // namespace coreplayer
