/*
 * Switches which movie the running code counts as belonging to for the length of one script call.
 * Entering copies both slots and the heap's security context before overwriting them, and leaving
 * restores from those copies. Code is matched to its movie by address alone: a pointer inside a
 * movie's parser data belongs to that movie. The slots keep counted handles rather than movie
 * pointers, so a movie that goes away during the call reads as null.
 */
#include "player/display/actions/CurrentMovie.h"

#include "player/display/actions/LegacyActions.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptPlayerHandle.h"
#include "player/display/timeline/TimelineList.h"
#include "player/display/timeline/TimelineRegistry.h"

namespace coreplayer {

namespace {

// The end is exclusive: with data at 1000 and length 50, addresses 1000 to 1049 match and 1050
// does not.
bool holdsCode(const ScriptPlayer* movie, const uint8_t* code)
{
    if (!movie)
        return false;
    const uint8_t* data = movie->parser().data();
    return data && code >= data && code < data + movie->parser().length();
}

} // namespace

ScriptPlayer* CurrentMovieSlot::movie() const { return m_handle ? m_handle->movie() : nullptr; }

void CurrentMovieSlot::reset(ScriptPlayer* movie)
{
    ScriptPlayerHandle* next = movie ? movie->getHandle() : nullptr;
    // Counted before the old handle is released, so resetting to the movie already held cannot
    // drop its last count.
    if (next)
        next->addReference();
    if (m_handle)
        m_handle->release();
    m_handle = next;
}

void CurrentMovieSlot::take(CurrentMovieSlot& other)
{
    if (m_handle)
        m_handle->release();
    m_handle = other.m_handle;
    other.m_handle = nullptr;
}

void CurrentMovieScope::save()
{
    m_savedRules.reset(m_runtime.rulesMovieSlot().movie());
    m_savedCode.reset(m_runtime.codeMovieSlot().movie());
    m_savedContext = m_runtime.heap().currentSecurityContext();
    m_active = true;
}

void CurrentMovieScope::enterGlobals(ScriptPlayer* movie)
{
    if (movie && movie->movieSecurityContext())
        m_runtime.heap().setCurrentSecurityContext(movie->movieSecurityContext());
    legacy::ScriptObject* global = movie ? m_runtime.globalObjectsOf(*movie) : nullptr;
    if (!global)
        return;
    // Rooted before the heap switches to it, and leave() unroots it only after switching back.
    m_enteredGlobal = global;
    m_global.emplace(m_runtime.heap(), global);
}

void CurrentMovieScope::enter(ScriptPlayer* movie)
{
    save();
    m_runtime.rulesMovieSlot().reset(movie);
    m_runtime.codeMovieSlot().reset(movie);
    enterGlobals(movie);
}

void CurrentMovieScope::enterForCode(ScriptPlayer* movie, const RunningCode* record, ScriptThread* codeTimeline)
{
    if (m_active)
        return;
    // Read before the slot is overwritten below, since the search starts with the movie that was
    // current until now.
    ScriptPlayer* current = m_runtime.rulesMovieSlot().movie();
    save();
    m_runtime.rulesMovieSlot().reset(movie);
    ScriptPlayer* holder = nullptr;
    const uint8_t* code = record && record->flag == 0 ? record->address : nullptr;
    if (!m_runtime.busy() && code) {
        if (holdsCode(current, code))
            holder = current;
        else if (codeTimeline && holdsCode(codeTimeline->movie(), code))
            holder = codeTimeline->movie();
        else {
            TimelineListIterator timelines(m_runtime.registry().timelines);
            while (ListedTimeline* listed = timelines.next()) {
                auto* loaded = dynamic_cast<ScriptPlayer*>(listed);
                if (loaded && holdsCode(loaded, code)) {
                    holder = loaded;
                    break;
                }
            }
        }
    }
    m_runtime.codeMovieSlot().reset(holder);
    enterGlobals(holder ? holder : movie);
}

void CurrentMovieScope::leave()
{
    if (!m_active)
        return;
    m_active = false;
    m_global.reset();
    m_enteredGlobal = nullptr;
    m_runtime.heap().setCurrentSecurityContext(m_savedContext);
    ScriptPlayer* rules = m_savedRules.movie();
    m_runtime.rulesMovieSlot().reset(rules ? rules : m_runtime.rootMovie());
    // The handle itself moves back, with no fallback: if that movie has gone, the slot simply
    // reads null.
    m_runtime.codeMovieSlot().take(m_savedCode);
    m_savedRules.reset(nullptr);
}

} // namespace coreplayer
