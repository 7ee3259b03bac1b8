/*
 * Offers an error that script left unhandled to the listeners along the loaders around the failing
 * movie, and tells the caller whether one of them prevented the default. Both the core's
 * dispatcher object and the report for unheard error events end in dispatchUncaughtError. That
 * function builds an UncaughtChain by walking outward from the movie, then makes one event and
 * sends it through capture, target and bubbling. The chain is complete before the first listener
 * runs, so listeners that move display objects do not change the path of the event under way.
 */
#include "player/events/uncaught/UncaughtErrors.h"

#include "player/display/list/SObject.h"
#include "player/display/runner/ContentAccess.h"
#include "player/display/runner/LoaderCallbacks.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/runner/TimelineSeams.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/event/EventObject.h"
#include "player/events/types/EventTypeIndex.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerClassInstances.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/UncaughtErrorEventIds.h"
#include "scriptblocks/player/ids/UncaughtErrorEventsIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"

#include <vector>

namespace coreplayer {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

EventDispatcherObject* uncaughtErrorEventsOf(ScriptMovie& movie)
{
    if (LoaderCallbacks* loader = movie.loader())
        return EventDispatcherObject::asDispatcher(loader->contentUncaughtErrorEvents(true));
    // An empty slot, or one holding something that is not a dispatcher, falls through, and a new
    // object takes its place.
    if (auto* made = dynamic_cast<EventDispatcherObject*>(movie.uncaughtErrorEvents()))
        return made;
    PlayerToplevel* top = movie.toplevel();
    if (!top)
        return nullptr;
    auto* events = static_cast<EventDispatcherObject*>(constructPlayerClass(*top, classes::UncaughtErrorEvents::id, {}));
    // Storing the object makes later calls return the same dispatcher, so listeners added to it
    // are found again when an error is dispatched.
    movie.setUncaughtErrorEvents(events);
    return events;
}

namespace {

// One stop of the chain: an object that is current target while the
// listeners of its UncaughtErrorEvents run.
struct ChainStop {
    qorex::OxmObject* object = nullptr;
    EventDispatcherObject* events = nullptr;
};

// One level of loading. Either half may stay empty, and run() passes over an empty half without
// ending the walk.
struct ChainPair {
    ChainStop info;
    ChainStop loader;
};

// The pairs in reverse order.
struct Reversed {
    // Held by reference, so the wrapper must not outlive the vector. Because the chain is filled
    // innermost first, rbegin() is the outermost pair.
    const std::vector<ChainPair>& pairs;
    auto begin() const { return pairs.rbegin(); }
    auto end() const { return pairs.rend(); }
};

// Whether code of 'from' may reach code of 'to', as the security contexts
// of the two movies answer it; a missing side is not refused.
bool reaches(const ScriptMovie* from, const ScriptMovie* to) { return movieAccess(from, to).answer == 1; }

// The movie whose code made 'object'; null for none.
const ScriptMovie* madeBy(qorex::OxmObject* object)
{
    EventDispatcherObject* dispatcher = EventDispatcherObject::asDispatcher(object);
    return dispatcher && dispatcher->origin() ? dispatcher->origin()->movie() : nullptr;
}

// The code of the movie whose display tree holds 'node': the nearest movie
// root at or above it.
ScriptMovie* movieHolding(SObject* node)
{
    for (; node; node = node->parent()) {
        auto* timeline = dynamic_cast<ScriptThread*>(node->timeline());
        ScriptPlayer* player = timeline ? timeline->movie() : nullptr;
        // A timeline on the way up can belong to a node inside the movie. Only the node that is
        // its player's own display root settles which movie this is.
        if (player && player->displayNode() == node)
            return timeline->host().seams().movieCode(*player);
    }
    return nullptr;
}

// Whether the walk over the pairs must end after running 'stop'.
bool run(EventObject* event, const ChainStop& stop, PlayerOxmCore* core)
{
    if (!stop.object || !stop.events)
        return false;
    event->setCurrentTarget(stop.object);
    stop.events->invokeUncaughtErrorListeners(event, core);
    // Immediate stopping is tested after each stop, so it can end the walk between the two halves
    // of a pair.
    return event->stoppedImmediately();
}

// The pairs in order (innermost first); false to end the dispatch.
template<class Pairs> bool runPairs(EventObject* event, const Pairs& pairs, PlayerOxmCore* core)
{
    for (const ChainPair& pair : pairs) {
        // stopped() is read only after both halves. A plain stop made at the LoaderInfo therefore
        // still lets the Loader of the same pair have its turn, but no further pair.
        if (run(event, pair.info, core) || run(event, pair.loader, core) || event->stopped())
            return false;
    }
    return true;
}

class UncaughtChain {
public:
    // Walks outward from the failing movie. If A loads B, B loads C and C fails, the target is C's
    // LoaderInfo and the pairs are {none, C's Loader}, {B's LoaderInfo, B's Loader}, {A's events,
    // none}. With no access refused, capture visits A, B's LoaderInfo, B's Loader, then C's
    // Loader. Bubbling visits C's Loader, B's LoaderInfo, B's Loader, then A.
    explicit UncaughtChain(ScriptMovie& failing)
    {
        ScriptMovie* movie = &failing;
        while (movie) {
            LoaderCallbacks* loader = movie->loader();
            if (!loader) {
                // The outermost movie: its own dispatcher stands for its LoaderInfo.
                if (movie == &failing) {
                    EventDispatcherObject* own = uncaughtErrorEventsOf(failing);
                    m_target = ChainStop {own, own};
                } else {
                    // The slot is only read here, unlike for the failing movie: an outer movie
                    // that never made its dispatcher has a null stop, which run() skips.
                    qorex::OxmObject* own = movie->uncaughtErrorEvents();
                    m_pairs.push_back({{own, dynamic_cast<EventDispatcherObject*>(own)}, {}});
                }
                break;
            }
            ChainPair pair;
            qorex::OxmObject* info = loader->contentLoaderInfo();
            // The failing movie's LoaderInfo becomes the target and its pair.info stays empty;
            // otherwise its listeners would also run while capturing and bubbling.
            if (movie == &failing)
                m_target = ChainStop {info, uncaughtErrorEventsOf(failing)};
            else if (reaches(movie, madeBy(info)))
                pair.info = ChainStop {info, EventDispatcherObject::asDispatcher(loader->contentUncaughtErrorEvents(false))};
            EventDispatcherObject* loaderObject = EventDispatcherObject::asDispatcher(loader->loaderObject());
            // The access question differs from the one for the LoaderInfo: here the code that made
            // the Loader must reach the failing movie, however many levels lie between them.
            if (loaderObject && reaches(madeBy(loaderObject), &failing))
                pair.loader = ChainStop {loaderObject, EventDispatcherObject::asDispatcher(loader->loaderUncaughtErrorEvents())};
            m_pairs.push_back(pair);
            SObject* node = loaderObject ? loaderObject->displayNode() : nullptr;
            // The search starts at the Loader's parent, outside the loaded content. A Loader with
            // no parent gives null, and the chain ends with the pair just added.
            ScriptMovie* outer = node ? movieHolding(node->parent()) : nullptr;
            // A movie found to hold itself would repeat this loop forever, so it ends the walk.
            movie = outer == movie ? nullptr : outer;
        }
    }

    void dispatch(EventObject* event, PlayerOxmCore* core) const
    {
        // Without a target object the outer pairs get nothing either, and the event stays
        // unprevented.
        if (!m_target.object)
            return;
        event->setTarget(m_target.object);
        event->setPhase(EventObject::kCapturingPhase);
        if (!runPairs(event, Reversed {m_pairs}, core))
            return;
        event->setPhase(EventObject::kAtTarget);
        if (run(event, m_target, core) || event->stopped())
            return;
        event->setPhase(EventObject::kBubblingPhase);
        runPairs(event, m_pairs, core);
    }

private:
    ChainStop m_target;
    std::vector<ChainPair> m_pairs;
};

} // namespace

// False means that no listener prevented the default, which includes every case where no event
// could be sent.
bool dispatchUncaughtError(PlayerOxmCore* core, ScriptMovie* movie, Atom error)
{
    if (!core || !movie || !movie->toplevel() || !core->hasUncaughtListeners())
        return false;
    bool prevented = false;
    ExceptionFrame frame(core);
    try {
        // The chain is built inside the try because it may construct an UncaughtErrorEvents
        // object, and that can throw as the event's construction can.
        const UncaughtChain chain(*movie);
        Atom type = core->constantString(eventtype::kUncaughtError)->toAtom();
        auto* event = static_cast<EventObject*>(
            constructPlayerClass(*movie->toplevel(), classes::UncaughtErrorEvent::id, {type, kTrueAtom, kTrueAtom, error}));
        chain.dispatch(event, core);
        // The answer has to be read before releaseEarly() gives the event up.
        prevented = event->isDefaultPrevented();
        event->releaseEarly();
    } catch (const ScriptException&) {
        // A script exception from construction or dispatch ends here and does not reach the
        // caller. Since 'prevented' is set only after dispatch returns, such an exception leaves
        // it false.
        frame.beginCatch();
    }
    return prevented;
}

bool reportUnhandled(EventDispatcherObject* dispatcher, EventObject* event)
{
    PlayerOxmCore* core = dispatcher ? dispatcher->playerCore() : nullptr;
    if (!core || !event || !core->hasUncaughtListeners())
        return true;
    // The movie the dispatcher originated from is preferred; the toplevel's movie is the fallback.
    // With neither, dispatchUncaughtError() answers false and the default report is written.
    ScriptMovie* movie = dispatcher->origin() ? dispatcher->origin()->movie() : nullptr;
    if (!movie && dispatcher->playerToplevel())
        movie = dispatcher->playerToplevel()->movie();
    // The unheard event itself travels as the error value of the new event, and the answer is
    // inverted because true here means "write the report".
    return !dispatchUncaughtError(core, movie, event->atom());
}

UncaughtErrorEventDispatcher::UncaughtErrorEventDispatcher(PlayerOxmCore& core) : m_core(core)
{
    // The core keeps a plain pointer to this object, and the destructor calls back into the core,
    // so the core must outlive it.
    m_core.setUncaughtErrorDispatcher(this);
}

UncaughtErrorEventDispatcher::~UncaughtErrorEventDispatcher() { m_core.setUncaughtErrorDispatcher(nullptr); }

bool UncaughtErrorEventDispatcher::dispatchUncaughtError(PlayerToplevel* toplevel, ScriptMovie* movie, Atom thrown)
{
    // The qualified name is needed: inside the class the member hides the free function, which
    // takes the core first.
    return coreplayer::dispatchUncaughtError(&m_core, movie ? movie : toplevel ? toplevel->movie() : nullptr, thrown);
}

} // namespace coreplayer
