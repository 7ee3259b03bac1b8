#pragma once
// The two current-movie slots of the legacy runtime: the movie whose
// version rules the running code follows, and the movie whose data holds
// that code. A slot holds a counted movie handle, which reads null once the
// movie is gone. CurrentMovieScope sets them around a script call and puts
// back what was there when it leaves; for its length the heap's `_global`
// is the global objects of the security context of the movie it entered
// for, so code of one context never sees another's, and that context is the
// heap's current one (the objects made are stamped with it).

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObjectRoot.h"

#include <cstdint>
#include <optional>

namespace coreplayer {

class LegacyActions;
class ScriptPlayer;
class ScriptPlayerHandle;
class ScriptThread;

// One slot: a counted reference to a movie's handle.
class CurrentMovieSlot {
public:
    CurrentMovieSlot() = default;
    ~CurrentMovieSlot() { reset(nullptr); }
    CurrentMovieSlot(const CurrentMovieSlot&) = delete;
    CurrentMovieSlot& operator=(const CurrentMovieSlot&) = delete;

    // The movie; null without one or once it has gone.
    ScriptPlayer* movie() const;
    void reset(ScriptPlayer* movie);
    // Takes over the other slot's reference (the other is left empty).
    void take(CurrentMovieSlot& other);

private:
    ScriptPlayerHandle* m_handle = nullptr;
};

// The record of the code about to run, as the scope reads it: the address
// of its action bytes and the record's own flag byte. A record whose flag
// is set names no movie (its code is not looked for in the loaded movies).
struct RunningCode {
    const uint8_t* address = nullptr;
    uint8_t flag = 0;
};

class CurrentMovieScope {
public:
    explicit CurrentMovieScope(LegacyActions& runtime) : m_runtime(runtime) { }
    ~CurrentMovieScope() { leave(); }
    CurrentMovieScope(const CurrentMovieScope&) = delete;
    CurrentMovieScope& operator=(const CurrentMovieScope&) = delete;

    // Both slots to 'movie'; `_global` to the globals of its context.
    void enter(ScriptPlayer* movie);
    // The rules slot to 'movie', the code slot to the loaded movie whose data
    // holds the code (looked for in the rules movie as it was, the movie of
    // 'codeTimeline', then every loaded movie): none while the runtime is
    // busy, without a record or an address, or for a record whose flag is
    // set. `_global` to the globals of the context of the movie holding the
    // code, else of 'movie'. Only when the scope is not entered yet.
    void enterForCode(ScriptPlayer* movie, const RunningCode* code, ScriptThread* codeTimeline);
    // Puts back the saved movies (the root movie in the rules slot when the
    // saved one has gone) and the `_global` that was in place; nothing for
    // a scope never entered.
    void leave();
    bool active() const { return m_active; }

private:
    void save();
    // Puts the context of 'movie' and its globals in place (the globals
    // stay without a movie, a context or a source of globals).
    void enterGlobals(ScriptPlayer* movie);

    LegacyActions& m_runtime;
    CurrentMovieSlot m_savedRules;
    CurrentMovieSlot m_savedCode;
    // The entered globals are rooted here too: the context may let its set
    // go while the scope still runs on it.
    legacy::ScriptObjectRoot m_enteredGlobal;
    std::optional<legacy::ScriptHeap::GlobalScope> m_global;
    const void* m_savedContext = nullptr;
    bool m_active = false;
};

} // namespace coreplayer
