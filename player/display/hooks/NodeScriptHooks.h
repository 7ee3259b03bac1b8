#pragma once
// What the display tree asks of the script side of its nodes: their script
// display objects (identity, construction, detaching), the VM core's lists
// of nodes waiting for construction, and the dispatch of the tree events.
// One per player (DisplayTreeState::scriptHooks); without one, nodes have no
// script objects and no events are sent.
//
// Dispatch runs listeners, which may edit the tree (remove, re-add, move the
// node or others) or abort the content: every caller re-reads the tree after
// a call and stops when the content was aborted. The walks over a subtree
// (dispatchToSubtree) are the display code's; an adapter dispatches one event
// to one object.

#include "player/display/hooks/NodePointerAnswers.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace coreplayer {

class DisplayList;
class SObject;

enum class NodeEvent : uint8_t {
    Added,
    AddedToStage,
    Removed,
    RemovedFromStage,
};

// The notifications of a focus change, in the order they are sent: the
// legacy handlers onKillFocus and onSetFocus of the clips, the legacy
// Selection listeners' onSetFocus, and the script events focusOut and focusIn.
enum class FocusNotice : uint8_t {
    KillFocus,
    SetFocus,
    Selection,
    FocusOut,
    FocusIn,
};

// "added", "addedToStage", "removed", "removedFromStage".
const char* nodeEventName(NodeEvent event);

// The pointer interactivity of TV3 display objects comes from
// NodePointerAnswers, answered by the node's peer.
class NodeScriptHooks : public NodePointerAnswers {
public:
    ~NodeScriptHooks() override = default;

    // ---- Script display objects ----
    // The node's script display object as an opaque identity; null when it
    // has none (or it was collected).
    virtual const void* scriptObject(const SObject* node) = 0;
    // Binds a script display object handed over by a placement record.
    virtual void bindScriptObject(SObject* node, const void* object) = 0;
    // Constructs the node's script object (a placed clip's construction).
    virtual void constructScriptObject(SObject* node) = 0;
    // The script object and the node forget each other.
    virtual void detachScriptObject(SObject* node) = 0;
    // The node's script object is still being constructed.
    virtual bool underConstruction(const SObject* node) = 0;
    // The node's script object (if any) lets the node go: its state allows
    // releasing the node's subtree.
    virtual bool releasable(const SObject* node) = 0;
    // The node's script object is a Shape.
    virtual bool isShape(const SObject* node) = 0;
    // The two counters kept by the node's script object (0 without one).
    virtual void counters(const SObject* node, int32_t& a, int32_t& b) = 0;
    // A TV3 button shows the script object of 'state' (1 up, 2 over, 3 down).
    virtual void showButtonState(SObject* button, int32_t state) = 0;
    // The nodes of a TV3 button's state objects: up, over, down and hit
    // test, null where a state has none.
    virtual void buttonStateNodes(const SObject* button, SObject* out[4]) = 0;
    // The node's script object is a Sprite whose buttonMode is set.
    virtual bool isButtonModeSprite(const SObject* node) = 0;

    // ---- The VM core's construction lists ----
    // Appends a node whose parent is still under construction.
    virtual void queueForConstruction(SObject* node) = 0;
    // Either list holds a node.
    virtual bool constructionPending() = 0;
    // Removes every node of the subtree from both lists.
    virtual void forgetSubtree(SObject* node) = 0;

    // ---- Events ----
    // Dispatches 'event' to the node's script object (nothing without one).
    virtual void dispatch(SObject* target, NodeEvent event, bool bubbles) = 0;
    // The subtree went on the stage: its listener tables join its display list.
    virtual void attachSubtreeListeners(SObject* node) = 0;
    // The subtree is about to leave its parent: when the pointer target lies
    // in it, the saved dispatch path is rebuilt now.
    virtual void subtreeLeaving(SObject* node) = 0;
    // The stage layout of the node's display list changed ('node' is a
    // direct child of its root): its display object's stage-change call.
    virtual void stageChanged(SObject* node) { }
    // The stage size of 'list' changed: "resize" to its stage object and
    // "onResize" to the legacy "Stage" listeners of the list.
    virtual void stageResized(DisplayList& list) { }

    // A video node's "renderState" (status, codec text or null) found
    // while the tree is drawn, where no script may run: it waits for
    // sendQueuedRenderStates, which the owner of the paint calls after it.
    virtual void queueRenderState(SObject* node, const char* status, const std::string* codecInfo) { }
    virtual void sendQueuedRenderStates() { }

    // A Boolean clip member the node's script object keeps (ClipMemberPeer):
    // 1 or 0, -1 when it keeps none.
    virtual int8_t clipMember(const SObject* node, std::string_view name) { return -1; }

    // ---- Focus ----
    // KillFocus: 'target'.onKillFocus('other'); SetFocus: 'target'.onSetFocus('other');
    // Selection: the listeners of 'list' get (old 'target', new 'other');
    // FocusOut and FocusIn: the event at 'target''s display object with
    // 'other''s as related object ('argument' is focusIn's).
    virtual void focusNotice(FocusNotice notice, DisplayList* list, SObject* target, SObject* other, int32_t argument) { }
    // "mouseFocusChange" (pointer) or "keyFocusChange" (keyboard, with the
    // key code), cancelable, at 'current''s display object with 'next''s as
    // related object; true when a listener prevented it.
    virtual bool focusChangeRequest(SObject* current, SObject* next, int32_t reason, int32_t keyCode) { return false; }
    // Of an edit-text node: its field is read-only.
    virtual bool textFieldReadOnly(const SObject* node) { return false; }
    // "click" (bubbling) at the pressed focused button's display object, at
    // the last pointer position.
    virtual void focusClick(SObject* node) { }
    // The node's display object asked for the soft keyboard.
    virtual bool needsSoftKeyboard(const SObject* node) { return false; }
};

} // namespace coreplayer
