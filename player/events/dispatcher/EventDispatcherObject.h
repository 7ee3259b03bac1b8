#pragma once
// The native half of zolvo.events::EventDispatcher and the base of every
// native script object that receives events. It keeps the object it
// dispatches for (its target, when the script constructor was given one),
// its listener tables (made by the first addEventListener), the code
// context that created it (its origin), the nesting count of propagations
// through it, the flat list of its listeners for the sampler and, with the
// debugger, the stack trace of its construction.
//
// Listener storage: EventListenerTables (listeners/). Registration and the
// side registrations: DispatcherListeners.cpp; the calling of one object's
// listeners: ListenerInvocation.cpp; the path and the three phases:
// EventPropagation.cpp.
//
// Display objects are dispatchers with a display node; until their script
// classes exist, the questions propagation asks of a dispatcher (is it a
// display object, its node, is it the Stage, a dispatch root, a LoaderInfo,
// a NativeWindow, a FrameLabel) are virtual and answer no here.
//
// Main thread only. Re-entrant: listeners may add and remove listeners,
// dispatch further events or clear the tables while a dispatch runs.

#include "gc/barriers/RCPtr.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace qorex {
class Exception;
class FunctionObject;
class StackTrace;
}

namespace coreplayer {

class DispatchPath;
class DisplayList;
class EventListenerTables;
class EventListenerEntry;
class EventObject;
class EventTypeListeners;
class PlayerCodeContext;
class PlayerOxmCore;
class PlayerToplevel;
class SObject;
class ScriptMovie;
class StageVideoSource;

class EventDispatcherObject : public qorex::OxmObject {
public:
    // Records the code context of the running code as the origin.
    EventDispatcherObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~EventDispatcherObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    // The object, its tables' levels and their type maps.
    uint64_t bytesUsed() const override;

    // ---- Natives ----
    void ctor(qorex::OxmObject* target);
    void addEventListener(qorex::String* type, qorex::OxmObject* listener, bool useCapture, int32_t priority,
                          bool useWeakReference);
    void removeEventListener(qorex::String* type, qorex::OxmObject* listener, bool useCapture);
    bool hasEventListener(qorex::String* type);
    bool willTrigger(qorex::String* type);
    // Dispatches an event without target; an error or status event nobody
    // hears gets its unhandled report (defined with the reports, in
    // player/events/helpers).
    bool dispatchEventFunction(EventObject* event);

    // ---- Registry ----
    // TypeError 2007 for a null type or listener, ArgumentError 2005 for a
    // listener that is not a function, 3722 for "frameLabel" on an object
    // that is not a FrameLabel, SecurityError 2000 with no movie code
    // running. True when an entry was added.
    bool addListener(qorex::String* type, qorex::OxmObject* listener, bool useCapture, int32_t priority, bool weak);
    // True when an entry was removed.
    bool removeListener(qorex::String* type, qorex::OxmObject* listener, bool useCapture);
    // 'type' interned. With 'securityFiltered', a LoaderInfo's target and
    // bubble listeners count only when the running code may access the code
    // that registered them.
    virtual bool hasListenersFor(qorex::String* type, bool securityFiltered);
    // Removes every entry registered by code of 'movie' (a loader unloading it).
    void removeListenersOfMovie(const ScriptMovie* movie);
    // The same on every object the movie's code added listeners to.
    static void removeListenersOfMovieEverywhere(ScriptMovie* movie);
    // Drops every listener and every side registration (a text line released).
    void clearAllListeners();
    bool hasTables() const { return m_listeners != nullptr; }
    EventListenerTables* tables() const { return m_listeners; }
    int32_t touchListenerCount() const;
    int32_t gestureListenerCount() const;
    // For the display objects of the node's subtree (children first) and
    // then the node's own: hands the pending "render" registrations to
    // their display lists.
    static void attachSubtreeListeners(SObject* node);

    // ---- Invocation and propagation ----
    // Calls the listeners of this object for the event's type and phase,
    // highest priority first; each level's list is a snapshot. Errors of
    // listeners become uncaught-error reports.
    virtual void invokeListeners(EventObject* event, PlayerOxmCore* core, bool currentTargetIsStage);
    // The "uncaughtError" listeners whatever the event's type, without a
    // security filter; their errors are dropped, not reported.
    void invokeUncaughtErrorListeners(EventObject* event, PlayerOxmCore* core);
    // Runs the phases along a path willTriggerOnPath filled.
    virtual void dispatchThroughPath(EventObject* event, DispatchPath& path);
    // Whether a dispatch of 'type' (interned) from here reaches a listener;
    // fills the path of a display object, only when it does.
    bool willTriggerOnPath(qorex::String* type, bool securityFiltered, DispatchPath& path);
    bool willTriggerType(qorex::String* type, bool securityFiltered);
    // dispatchThroughPath for an event the runtime made, which is then
    // released early (the caller drops it); answers whether the default was prevented.
    bool dispatchWithPath(EventObject* event, DispatchPath& path);
    void buildDispatchPath(DispatchPath& path);
    // Whether listeners may run now on 'core'.
    static bool canDispatch(PlayerOxmCore* core);
    // A display object (the target, when set) that has a stage.
    bool isOnDisplayList();

    // ---- What subclasses answer ----
    virtual void listenerAdded(qorex::String* type) { }
    virtual void listenerRemoved(qorex::String* type) { }
    // The display list of the window a display object belongs to.
    virtual DisplayList* displayList() { return nullptr; }
    virtual bool isDisplayObject() const { return false; }
    // A display object's node (null for a display object without one).
    virtual SObject* displayNode() const { return nullptr; }
    virtual bool isStage() const { return false; }
    // The root of a native overlay's display objects: paths end there.
    virtual bool isDispatchRoot() const { return false; }
    virtual bool isLoaderInfo() const { return false; }
    virtual bool isNativeWindow() const { return false; }
    virtual bool isFrameLabel() const { return false; }
    // What the View asks of the Stage and of display objects without their
    // libraries: the Stage's videos, the soft keyboard's area on the Stage
    // (empty: gone), and whether a display object asked for the keyboard.
    virtual StageVideoSource* stageVideoSource() { return nullptr; }
    virtual void setSoftKeyboardArea(double x, double y, double width, double height) { }
    // A direct child of a stage hears that the stage's layout changed (the
    // view was resized or the stage matrix changed); nothing by default.
    virtual void stageGeometryChanged() { }
    virtual bool needsSoftKeyboard() const { return false; }
    // The Stage a display object is on: the display object of its node's
    // topmost ancestor when that is the Stage; null otherwise.
    virtual EventDispatcherObject* stageObject();

    // ---- Fields ----
    // The object events are dispatched for: the constructor's target, else this.
    qorex::OxmObject* dispatchTarget() const;
    // The target as a dispatcher (null for another implementation of IEventDispatcher).
    EventDispatcherObject* targetDispatcher() const;
    PlayerCodeContext* origin() const { return m_origin; }
    PlayerToplevel* playerToplevel() const;
    PlayerOxmCore* playerCore() const;
    // With the debugger, the script stack of the moment (for subclasses
    // whose unhandled errors are reported with it).
    void captureCreationStackTrace();
    qorex::StackTrace* creationTrace() const { return m_creationTrace; }
    uint16_t dispatchDepth() const { return m_dispatchDepth; }

    // The display object of 'node' as a dispatcher, or null.
    static EventDispatcherObject* ofNode(SObject* node);
    // 'object' as a dispatcher, or null (a dynamic_cast that remembers the
    // last few dynamic types that were dispatchers).
    static EventDispatcherObject* asDispatcher(qorex::OxmObject* object);
    // Whether code of context 'from' may access objects of context 'to':
    // the access rules of the security contexts the two movies' code runs
    // in (codeAccess); a missing context on either side (code of no movie)
    // is not refused.
    static bool mayAccess(const PlayerCodeContext* from, const PlayerCodeContext* to);
    static bool mutuallyAccessible(const PlayerCodeContext* a, const PlayerCodeContext* b)
    {
        return mayAccess(a, b) && mayAccess(b, a);
    }
    // An error thrown by a listener (or while making an event) for this
    // dispatcher: the uncaught-error report of the dispatcher's movie.
    void reportUncaught(qorex::Exception* e);
    // The recursion limit of dispatches through one object: the player's
    // call-depth limit (the root player's default on a core without player).
    int32_t recursionLimit() const;

private:
    struct ListenerCall {
        bool filtered = false;                         // only listeners that may reach targetContext
        const PlayerCodeContext* targetContext = nullptr;
        bool swallowErrors = false;
    };
    void invokeLevels(EventObject* event, qorex::String* type, bool capture, const ListenerCall& call, PlayerOxmCore* core);
    EventTypeListeners* findListeners(qorex::String* type, bool useCapture, int32_t priority, bool create);
    EventListenerEntry* findEntry(qorex::String* type, qorex::OxmObject* listener, bool useCapture,
                                  EventTypeListeners** list);
    uint32_t sweepStamp() const;
    void noteAdded(int32_t typeIndex, PlayerCodeContext* context);
    void noteRemoved(int32_t typeIndex, PlayerCodeContext* context);
    void addToFlatListeners(EventListenerEntry* entry);
    void removeFromFlatListeners(qorex::FunctionObject* listener);
    void releaseRenderRegistration(PlayerCodeContext* context);
    void leaveSideRegistrations();
    void invokeAlong(EventObject* event, DispatchPath& path, uint32_t index, PlayerOxmCore* core);

    KKgc::RCPtr<qorex::OxmObject> m_target;
    EventListenerTables* m_listeners = nullptr;
    PlayerCodeContext* m_origin = nullptr;
    uint16_t m_dispatchDepth = 0;
    uint8_t m_depthOverflowRaised = 0;
    EventTypeListeners* m_flatListeners = nullptr;
    qorex::StackTrace* m_creationTrace = nullptr;
};

} // namespace coreplayer
