// The dispatcher object, its fields and the registry of its listeners:
// adding, removing and querying them, the side registrations of the types
// that need one and the clean-ups of a movie or of the whole object.

#include "player/events/dispatcher/EventDispatcherObject.h"

#include "gc/collector/GC.h"
#include "player/core/broadcast/PlayerBroadcasts.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/list/DisplayEventLists.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ContentAccess.h"
#include "player/events/event/EventObject.h"
#include "player/events/listeners/EventListenerEntry.h"
#include "player/events/listeners/EventListenerTables.h"
#include "player/events/listeners/EventTypeListeners.h"
#include "player/events/listeners/ListenerPriorityTable.h"
#include "player/events/types/EventTypeIndex.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/frames/StackTrace.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/strings/String.h"

#include <typeinfo>

namespace coreplayer {

using namespace qorex;

// ---- The object ----

EventDispatcherObject::EventDispatcherObject(DispatchTable* ivtable, OxmObject* delegate) : OxmObject(ivtable, delegate)
{
    // Remembers the code that was running when the object was made. With no code running, m_origin
    // stays null.
    if (CodeContext* context = core()->findCodeContext())
        KKgc::GC::writeBarrier(gc(), this, &m_origin, PlayerCodeContext::from(context));
}

EventDispatcherObject::~EventDispatcherObject()
{
    m_dispatchDepth = 0;
    m_depthOverflowRaised = 0;
    m_creationTrace = nullptr;
    m_flatListeners = nullptr;
    m_listeners = nullptr;
    m_origin = nullptr;
    m_target.clear();
}

// Marks each collected object this one refers to, after the base class has marked its own. A new
// traced field has to be marked here too, or the collector could free what it points to while the
// dispatcher still uses it.
bool EventDispatcherObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_target.get());
    gc->markPointer(m_listeners);
    gc->markPointer(m_origin);
    gc->markPointer(m_flatListeners);
    gc->markPointer(m_creationTrace);
    return false;
}

// Adds the capture and the bubble table to the object's own size, each only if it exists; asking
// for the size creates no table.
uint64_t EventDispatcherObject::bytesUsed() const
{
    uint64_t bytes = OxmObject::bytesUsed();
    if (m_listeners)
        for (bool capture : {true, false})
            if (ListenerPriorityTable* table = m_listeners->table(capture))
                bytes += table->bytesUsed();
    return bytes;
}

// A null target leaves m_target empty, and the dispatcher then stands for itself in dispatchTarget
// and targetDispatcher.
void EventDispatcherObject::ctor(OxmObject* target)
{
    if (target)
        m_target.set(gc(), this, target);
}

OxmObject* EventDispatcherObject::dispatchTarget() const
{
    return m_target ? m_target.get() : const_cast<EventDispatcherObject*>(this);
}

// Unlike dispatchTarget, this can answer null: a target that was passed to ctor may be an object
// that is no dispatcher. Callers test the result before asking it anything.
EventDispatcherObject* EventDispatcherObject::targetDispatcher() const
{
    return m_target ? asDispatcher(m_target.get()) : const_cast<EventDispatcherObject*>(this);
}

EventDispatcherObject* EventDispatcherObject::asDispatcher(OxmObject* object)
{
    if (!object)
        return nullptr;
    // Propagation asks this of every node of a path several times: the
    // dynamic types last found to be dispatchers answer by identity.
    static thread_local const std::type_info* known[4] = {};
    // The slots are replaced in turn: the fifth dispatcher type found overwrites the first. Types
    // that are no dispatchers are not remembered, so they take the dynamic_cast each time.
    static thread_local uint32_t next = 0;
    const std::type_info* type = &typeid(*object);
    // An equal dynamic type means the dynamic_cast below already succeeded for an object of
    // exactly this type, so the static_cast is valid. The comparison is by address; a miss only
    // costs the slower cast.
    for (const std::type_info* seen : known)
        if (seen == type)
            return static_cast<EventDispatcherObject*>(object);
    auto* dispatcher = dynamic_cast<EventDispatcherObject*>(object);
    if (dispatcher)
        known[next++ % 4] = type;
    return dispatcher;
}

PlayerToplevel* EventDispatcherObject::playerToplevel() const { return static_cast<PlayerToplevel*>(toplevel()); }

PlayerOxmCore* EventDispatcherObject::playerCore() const { return static_cast<PlayerOxmCore*>(core()); }

// The trace is taken only while debugging; otherwise the field keeps its value. clearAllListeners
// drops it again.
void EventDispatcherObject::captureCreationStackTrace()
{
    if (playerCore()->isDebugging())
        KKgc::GC::writeBarrier(gc(), this, &m_creationTrace, core()->newStackTrace());
}

// Null both for a null node and for a node whose display object is missing or is no dispatcher, so
// callers need a single test.
EventDispatcherObject* EventDispatcherObject::ofNode(SObject* node)
{
    return node ? asDispatcher(node->displayObject()) : nullptr;
}

bool EventDispatcherObject::mayAccess(const PlayerCodeContext* from, const PlayerCodeContext* to)
{
    // Only the answer 1 grants access; any other value counts as a refusal.
    return codeAccess(from, to).answer == 1;
}

int32_t EventDispatcherObject::recursionLimit() const
{
    CorePlayer* player = playerCore()->corePlayer();
    return player ? player->maxCallDepth() : CorePlayer::kRootMaxCallDepth;
}

// ---- Lists ----

uint32_t EventDispatcherObject::sweepStamp() const { return gc()->sweeps(); }

// Walks from the phase table to the priority level to the type's list. With create set, missing
// steps are made on the way and m_listeners must already exist, as addListener ensures; without
// it, the first missing step answers null. The type must be interned, as it is in addListener.
EventTypeListeners* EventDispatcherObject::findListeners(String* type, bool useCapture, int32_t priority, bool create)
{
    ListenerPriorityTable* table = create ? m_listeners->tableFor(useCapture) : m_listeners->table(useCapture);
    if (!table)
        return nullptr;
    ListenerPriorityLevel* level = create ? table->findOrCreate(priority) : table->find(priority);
    if (!level)
        return nullptr;
    EventTypeListeners* list = create ? level->findOrCreate(type) : level->find(type);
    // The current sweep count goes to each prune, here for the list found and for the flat list,
    // so both are brought up to date before the caller uses them.
    uint32_t stamp = sweepStamp();
    if (list)
        list->prune(stamp);
    if (m_flatListeners)
        m_flatListeners->prune(stamp);
    return list;
}

// The entry of 'listener' for 'type' in one phase table, over all levels
// from the lowest priority; its list through 'list'.
EventListenerEntry* EventDispatcherObject::findEntry(String* type, OxmObject* listener, bool useCapture,
                                                     EventTypeListeners** list)
{
    ListenerPriorityTable* table = m_listeners ? m_listeners->table(useCapture) : nullptr;
    // The cast is unchecked: addListener and removeListener pass only objects that
    // listenerFunction has already found to be functions.
    auto* function = static_cast<FunctionObject*>(listener);
    uintptr_t hash = EventListenerEntry::hashOf(function);
    uint32_t stamp = sweepStamp();
    // Without tables the loop does not run, the answer is null and 'list' stays untouched, so
    // callers may read it only after a non-null answer. The first match ends the search, since
    // addListener refuses a second entry for the same type, function and phase at whatever
    // priority.
    for (uint32_t i = 0; table && i < table->levelCount(); ++i) {
        EventTypeListeners* candidates = table->levelAt(i)->find(type);
        if (!candidates)
            continue;
        candidates->prune(stamp);
        if (EventListenerEntry* entry = candidates->find(function, hash)) {
            *list = candidates;
            return entry;
        }
    }
    return nullptr;
}

// ---- Natives ----

void EventDispatcherObject::addEventListener(String* type, OxmObject* listener, bool useCapture, int32_t priority,
                                             bool useWeakReference)
{
    addListener(type, listener, useCapture, priority, useWeakReference);
}

void EventDispatcherObject::removeEventListener(String* type, OxmObject* listener, bool useCapture)
{
    removeListener(type, listener, useCapture);
}

bool EventDispatcherObject::hasEventListener(String* type)
{
    if (!type)
        toplevel()->throwNullArgumentError("type");
    // Lists are kept under interned type strings, so a query has to intern its string as well
    // before it looks one up. The true asks for the access filter that hasListenersFor applies to
    // loader infos.
    return hasListenersFor(core()->strings().internString(type), true);
}

bool EventDispatcherObject::willTrigger(String* type)
{
    if (!type)
        toplevel()->throwNullArgumentError("type");
    return willTriggerType(core()->strings().internString(type), true);
}

// ---- Registry ----

namespace {

// TypeError 2007 for a null type or listener; the listener as a function, or null.
FunctionObject* listenerFunction(PlayerToplevel* top, String* type, OxmObject* listener)
{
    if (!type)
        top->throwNullArgumentError("type");
    if (!listener)
        top->throwNullArgumentError("listener");
    // An object that is no function gives null here and the callers decide: addListener throws,
    // removeListener answers false.
    return dynamic_cast<FunctionObject*>(listener);
}

} // namespace

// Answers true when a new entry was stored and false for a duplicate. The checks that can refuse
// the call run before anything is changed, so a refused call leaves no entry and no count behind.
// After that the entry is stored first, and the side registrations and the listenerAdded hook
// follow.
bool EventDispatcherObject::addListener(String* type, OxmObject* listener, bool useCapture, int32_t priority, bool weak)
{
    PlayerToplevel* top = playerToplevel();
    FunctionObject* function = listenerFunction(top, type, listener);
    if (!function)
        top->throwArgumentError(kIncorrectType, core()->strings().newStringLatin1("1"), core()->strings().newStringLatin1("Function"));
    PlayerOxmCore* pcore = playerCore();
    // Interning comes first because both the type number and the lookups below work on the
    // interned string.
    type = pcore->strings().internString(type);
    int32_t index = pcore->constantStringIndex(type);
    if (index == eventtype::kFrameLabel && !isFrameLabel())
        top->throwArgumentError(kFrameLabelOnly);

    EventTypeListeners* existing = nullptr;
    // Priority and weakness play no part in the comparison. Adding a function with priority 5 when
    // it is already there with priority 0 returns false and leaves it at 0; to move it, it has to
    // be removed first. The same function may be registered once for capture and once for
    // bubbling.
    if (findEntry(type, function, useCapture, &existing))
        return false;
    PlayerCodeContext* context = top->currentCodeContext();
    // Each entry carries the context of the code that added it, and a context without a movie
    // cannot be noted for the clean-up by movie further down.
    if (!context->movie())
        top->throwErrorOfClass(BuiltinClassId::SecurityError, kNoSecurityContext);
    // Counted once for each stored listener; removeListener takes back one for each entry it
    // removes.
    if (index == eventtype::kUncaughtError)
        pcore->addUncaughtListener();
    // The tables are made with the first listener. Until then m_listeners is null, which the
    // queries read as no listeners; noteAdded below dereferences it, so it must be set by here.
    if (!m_listeners)
        KKgc::GC::writeBarrier(gc(), this, &m_listeners, EventListenerTables::create(gc()));
    EventTypeListeners* list = findListeners(type, useCapture, priority, true);
    EventListenerEntry* entry = EventListenerEntry::create(gc(), function, weak, context);
    list->append(entry);
    // The movie gets a weak reference to this dispatcher, through which
    // removeListenersOfMovieEverywhere later finds it.
    context->movie()->noteListenerTarget(gc()->getWeakRef(this));
    noteAdded(index, context);
    addToFlatListeners(entry);
    listenerAdded(type);
    return true;
}

// Answers whether an entry was removed. Null arguments still throw, even on a dispatcher without
// listeners, because listenerFunction runs before the early return.
bool EventDispatcherObject::removeListener(String* type, OxmObject* listener, bool useCapture)
{
    PlayerToplevel* top = playerToplevel();
    FunctionObject* function = listenerFunction(top, type, listener);
    if (!function || !m_listeners)
        return false;
    PlayerOxmCore* pcore = playerCore();
    type = pcore->strings().internString(type);
    EventTypeListeners* list = nullptr;
    EventListenerEntry* entry = findEntry(type, function, useCapture, &list);
    if (!entry)
        return false;
    int32_t index = pcore->constantStringIndex(type);
    if (index == eventtype::kUncaughtError)
        pcore->removeUncaughtListener();
    list->remove(entry);
    // The context of the removed entry is passed, not that of the running code: a render
    // registration was made under the context that added the listener and has to be released under
    // the same one.
    noteRemoved(index, entry->codeContext());
    listenerRemoved(type);
    removeFromFlatListeners(function);
    return true;
}

// Looks through the capture levels first, then the bubbling ones, and stops at the first list that
// still has an entry after pruning. The filter concerns only bubbling listeners of a loader info;
// a capture listener counts for everyone.
bool EventDispatcherObject::hasListenersFor(String* type, bool securityFiltered)
{
    if (!m_listeners)
        return false;
    uint32_t stamp = sweepStamp();
    if (ListenerPriorityTable* capture = m_listeners->table(true)) {
        for (uint32_t i = 0; i < capture->levelCount(); ++i) {
            EventTypeListeners* list = capture->levelAt(i)->find(type);
            // Pruning has to come before the length is read, so that the answer rests on the list
            // as it stands after the last sweep.
            if (list && (list->prune(stamp), list->length() > 0))
                return true;
        }
    }
    ListenerPriorityTable* bubble = m_listeners->table(false);
    if (!bubble)
        return false;
    EventDispatcherObject* target = targetDispatcher();
    // Decided by the target, not by this object, so a dispatcher made for a loader info is
    // filtered as well.
    bool filtered = securityFiltered && target && target->isLoaderInfo();
    const PlayerCodeContext* running = nullptr;
    if (filtered)
        if (CodeContext* context = core()->findCodeContext())
            running = PlayerCodeContext::from(context);
    for (uint32_t i = 0; i < bubble->levelCount(); ++i) {
        EventTypeListeners* list = bubble->levelAt(i)->find(type);
        if (!list)
            continue;
        list->prune(stamp);
        if (list->length() == 0)
            continue;
        if (!filtered)
            return true;
        // One entry the running code may access is enough. If the list holds only entries out of
        // its reach, the search goes on with the next level.
        for (uint32_t e = 0; e < list->length(); ++e)
            if (mayAccess(running, list->at(e)->codeContext()))
                return true;
    }
    return false;
}

int32_t EventDispatcherObject::touchListenerCount() const
{
    return m_listeners ? m_listeners->count(CountedType::Touch) : 0;
}

int32_t EventDispatcherObject::gestureListenerCount() const
{
    return m_listeners ? m_listeners->count(CountedType::Gesture) : 0;
}

// ---- Side registrations ----

namespace {

// The counted type of a frame broadcast, or Count.
CountedType frameBroadcastOf(int32_t index)
{
    // CountedType::Count serves as the answer for types that are no frame broadcast; noteAdded and
    // noteRemoved test for it before they use the result as a counter.
    switch (index) {
    case eventtype::kEnterFrame:
        return CountedType::EnterFrame;
    case eventtype::kFrameConstructed:
        return CountedType::FrameConstructed;
    case eventtype::kExitFrame:
        return CountedType::ExitFrame;
    default:
        return CountedType::Count;
    }
}

// Callers pass only the three frame types, so the default is not reached from them; frame labels
// go through frameLabelList instead.
DisplayEventLists::Broadcast broadcastOf(CountedType type)
{
    switch (type) {
    case CountedType::EnterFrame:
        return DisplayEventLists::Broadcast::EnterFrame;
    case CountedType::FrameConstructed:
        return DisplayEventLists::Broadcast::FrameConstructed;
    case CountedType::ExitFrame:
        return DisplayEventLists::Broadcast::ExitFrame;
    default:
        return DisplayEventLists::Broadcast::FrameLabel;
    }
}

DisplayEventLists* listsOf(DisplayList* list) { return list ? list->eventLists() : nullptr; }

// The lists a dispatcher's frame broadcasts join: its display list's, or,
// off every list (a display object not added yet, a FrameLabel), the
// player's main display list's, so that it hears the frames all the same.
DisplayEventLists* broadcastListsOf(EventDispatcherObject* self)
{
    DisplayList* list = self->displayList();
    if (!list) {
        CorePlayer* player = self->playerCore() ? self->playerCore()->corePlayer() : nullptr;
        list = player ? player->displayTree().rootList : nullptr;
    }
    return listsOf(list);
}

BroadcastList* frameLabelList(EventDispatcherObject* self)
{
    DisplayEventLists* lists = broadcastListsOf(self);
    return lists ? &lists->broadcast(DisplayEventLists::Broadcast::FrameLabel) : nullptr;
}

// Render registrations count their uses for content above version 9.
bool countsRenderUses(const PlayerCodeContext* context)
{
    // Version 10 counts its uses, version 9 does not. A missing context or movie counts as no.
    // Registering and releasing both ask this, so the two agree for a given context.
    return context && context->movie() && context->movie()->version() > 9;
}

} // namespace

// Keeps the counters and joins the lists through which events without a display path reach this
// object. A broadcast list is joined only when its counter leaves 0, so two enterFrame listeners
// give one registration and a count of 2. m_listeners must exist. noteRemoved undoes each case
// under the same conditions, so a change here needs its counterpart there.
void EventDispatcherObject::noteAdded(int32_t index, PlayerCodeContext* context)
{
    EventListenerTables& t = *m_listeners;
    DisplayEventLists* lists = listsOf(displayList());
    // Touch and gesture types are only counted, once in this object and once for its display list
    // if it is on one. Off a list only the object's own count rises.
    if (eventtype::isTouchType(index) || eventtype::isGestureType(index)) {
        bool touch = eventtype::isTouchType(index);
        ++t.count(touch ? CountedType::Touch : CountedType::Gesture);
        if (lists)
            ++(touch ? lists->touchListeners : lists->gestureListeners);
        return;
    }
    EventDispatcherObject* target = targetDispatcher();
    bool displayObject = target && target->isDisplayObject();
    CountedType frame = frameBroadcastOf(index);
    if (frame != CountedType::Count) {
        // The order of the two tests matters: for a target that is no display object the
        // evaluation stops before the counter is raised.
        if (!displayObject || t.count(frame)++ != 0)
            return;
        if (DisplayEventLists* broadcasts = broadcastListsOf(this))
            broadcasts->broadcast(broadcastOf(frame)).add(this);
        return;
    }
    PlayerBroadcasts& player = playerCore()->broadcasts();
    switch (index) {
    case eventtype::kActivate:
    case eventtype::kDeactivate: {
        bool activate = index == eventtype::kActivate;
        // A native window is neither counted nor added here, and noteRemoved leaves it out in the
        // same way.
        if (!isNativeWindow() && t.count(activate ? CountedType::Activate : CountedType::Deactivate)++ == 0)
            (activate ? player.activate : player.deactivate).add(this);
        return;
    }
    case eventtype::kThrottle:
        if (t.count(CountedType::Throttle)++ == 0)
            player.throttle.add(this);
        return;
    case eventtype::kFrameLabel:
        if (t.count(CountedType::FrameLabel)++ == 0)
            if (auto* labels = frameLabelList(this))
                labels->add(this);
        return;
    case eventtype::kRender:
        if (!displayObject)
            return;
        // On a display list the registration is made at once. Off every list the context is
        // parked, each one only once, until attachSubtreeListeners hands it over.
        if (lists) {
            lists->registerRender(this, context, countsRenderUses(context));
        } else if (t.pendingRenderContexts().indexOf(context) < 0) {
            t.pendingRenderContexts().add(context);
        }
        return;
    default:
        return;
    }
}

// Takes back what the render case of noteAdded did: from the display list if there is one,
// otherwise from the parked contexts. It reads m_listeners, so the tables must still be there.
void EventDispatcherObject::releaseRenderRegistration(PlayerCodeContext* context)
{
    if (DisplayEventLists* lists = listsOf(displayList())) {
        lists->releaseRender(this, context, countsRenderUses(context));
        return;
    }
    KKgc::GCList<PlayerCodeContext>& pending = m_listeners->pendingRenderContexts();
    if (int32_t i = pending.indexOf(context); i >= 0)
        pending.removeAt(uint32_t(i));
}

void EventDispatcherObject::noteRemoved(int32_t index, PlayerCodeContext* context)
{
    EventListenerTables& t = *m_listeners;
    DisplayEventLists* lists = listsOf(displayList());
    if (eventtype::isTouchType(index) || eventtype::isGestureType(index)) {
        bool touch = eventtype::isTouchType(index);
        int32_t& own = t.count(touch ? CountedType::Touch : CountedType::Gesture);
        // The counts stop at 0 rather than going negative, both here and for the display list.
        if (own > 0)
            --own;
        if (lists) {
            int32_t& tree = touch ? lists->touchListeners : lists->gestureListeners;
            if (tree > 0)
                --tree;
        }
        return;
    }
    EventDispatcherObject* target = targetDispatcher();
    bool displayObject = target && target->isDisplayObject();
    // A display-list counter counts down only with the list there.
    auto countDown = [&](CountedType type, BroadcastList* list) {
        int32_t& n = t.count(type);
        // Leaves the list only on the step from 1 to 0: with two listeners the first removal gives
        // 1 and keeps the registration, the second gives 0 and ends it. At 0 nothing happens.
        if (n > 0 && --n == 0 && list)
            list->remove(this);
    };
    CountedType frame = frameBroadcastOf(index);
    if (frame != CountedType::Count) {
        DisplayEventLists* broadcasts = broadcastListsOf(this);
        if (displayObject && broadcasts)
            countDown(frame, &broadcasts->broadcast(broadcastOf(frame)));
        return;
    }
    PlayerBroadcasts& player = playerCore()->broadcasts();
    switch (index) {
    case eventtype::kActivate:
        if (!isNativeWindow())
            countDown(CountedType::Activate, &player.activate);
        return;
    case eventtype::kDeactivate:
        if (!isNativeWindow())
            countDown(CountedType::Deactivate, &player.deactivate);
        return;
    case eventtype::kThrottle:
        countDown(CountedType::Throttle, &player.throttle);
        return;
    case eventtype::kFrameLabel:
        if (auto* labels = frameLabelList(this))
            countDown(CountedType::FrameLabel, labels);
        return;
    case eventtype::kRender:
        if (displayObject)
            releaseRenderRegistration(context);
        return;
    default:
        return;
    }
}

void EventDispatcherObject::addToFlatListeners(EventListenerEntry* entry)
{
    // The flat list is started by the first listener added while a sampler exists. Listeners added
    // before that are not in it, while those added later are appended even if the sampler has
    // gone.
    if (!m_flatListeners && core()->sampler())
        KKgc::GC::writeBarrier(gc(), this, &m_flatListeners, EventTypeListeners::create(gc()));
    if (m_flatListeners)
        m_flatListeners->append(entry);
}

void EventDispatcherObject::removeFromFlatListeners(FunctionObject* listener)
{
    if (!m_flatListeners)
        return;
    for (uint32_t i = 0; i < m_flatListeners->length(); ++i) {
        EventListenerEntry* entry = m_flatListeners->at(i);
        // Matches by function alone, without type or phase, and takes out one entry for each call.
        // A function registered for two types has two entries here, and removing one registration
        // leaves one of them.
        if (entry->matches(listener)) {
            m_flatListeners->remove(entry);
            return;
        }
    }
}

// ---- Clean-ups ----

void EventDispatcherObject::leaveSideRegistrations()
{
    // The counters say which lists this object has joined, so this must run while the tables still
    // exist.
    EventListenerTables& t = *m_listeners;
    if (DisplayEventLists* lists = broadcastListsOf(this)) {
        for (CountedType frame : {CountedType::EnterFrame, CountedType::FrameConstructed, CountedType::ExitFrame})
            if (t.count(frame) != 0)
                lists->broadcast(broadcastOf(frame)).remove(this);
    }
    // Unlike the others, the frame label list is left without asking the counter.
    if (auto* labels = frameLabelList(this))
        labels->remove(this);
    PlayerBroadcasts& player = playerCore()->broadcasts();
    if (t.count(CountedType::Activate) != 0)
        player.activate.remove(this);
    if (t.count(CountedType::Deactivate) != 0)
        player.deactivate.remove(this);
    if (t.count(CountedType::Throttle) != 0)
        player.throttle.remove(this);
    if (CodeContext* running = core()->findCodeContext())
        releaseRenderRegistration(PlayerCodeContext::from(running));
}

void EventDispatcherObject::clearAllListeners()
{
    if (m_listeners) {
        // Has to come before the tables are dropped: it reads their counters, and a broadcast list
        // would otherwise still hold an object that no longer has listeners.
        leaveSideRegistrations();
        KKgc::GC::writeBarrier(gc(), this, &m_listeners, static_cast<EventListenerTables*>(nullptr));
    }
    // The flat list is emptied but kept, so later listeners are recorded in it again.
    if (m_flatListeners)
        m_flatListeners->clear();
    KKgc::GC::writeBarrier(gc(), this, &m_creationTrace, static_cast<StackTrace*>(nullptr));
}

// Goes through both phases and every priority level, since entries added by one movie can sit in
// any of them, and then through the flat list. Entries of other movies stay.
void EventDispatcherObject::removeListenersOfMovie(const ScriptMovie* movie)
{
    uint32_t stamp = sweepStamp();
    auto clean = [&](EventTypeListeners* list) {
        list->prune(stamp);
        list->removeEntriesOf(movie);
    };
    if (m_listeners)
        for (bool capture : {true, false})
            if (ListenerPriorityTable* table = m_listeners->table(capture))
                for (uint32_t i = 0; i < table->levelCount(); ++i)
                    table->levelAt(i)->forEachList(clean);
    if (m_flatListeners)
        clean(m_flatListeners);
}

void EventDispatcherObject::removeListenersOfMovieEverywhere(ScriptMovie* movie)
{
    // The targets come back as untyped pointers. The cast is right only because addListener, in
    // this class, notes 'this'; noting a pointer of another type would break it.
    movie->forEachListenerTarget([&](void* target) { static_cast<EventDispatcherObject*>(target)->removeListenersOfMovie(movie); });
}

// Hands the parked render registrations of a subtree to the display list, children before their
// parent. A child without a dispatcher object is skipped together with everything below it. Nodes
// that are still off every list keep their parked contexts for a later call.
void EventDispatcherObject::attachSubtreeListeners(SObject* node)
{
    EventDispatcherObject* self = ofNode(node);
    for (SObject* child = node ? node->firstChild() : nullptr; child; child = child->nextSibling())
        if (ofNode(child))
            attachSubtreeListeners(child);
    if (!self || !self->m_listeners)
        return;
    DisplayEventLists* lists = listsOf(self->displayList());
    KKgc::GCList<PlayerCodeContext>& pending = self->m_listeners->pendingRenderContexts();
    if (!lists || pending.length() == 0)
        return;
    for (uint32_t i = 0; i < pending.length(); ++i)
        lists->registerRender(self, pending.get(i), countsRenderUses(pending.get(i)));
    // Clearing keeps a second call on the same subtree from registering these contexts again.
    pending.clear();
}

} // namespace coreplayer
