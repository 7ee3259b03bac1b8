#pragma once
// The two current-movie slots of the legacy runtime: the movie whose
// version rules the running code follows, and the movie whose data holds
// that code. A slot holds a counted movie handle, which reads null once the
// movie is gone. CurrentMovieScope sets them around a script call and puts
// back what was there when it leaves.

#include <cstdint>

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

    // Both slots to 'movie'.
    void enter(ScriptPlayer* movie);
    // The rules slot to 'movie', the code slot to the loaded movie whose data
    // holds the code (looked for in the rules movie as it was, the movie of
    // 'codeTimeline', then every loaded movie): none while the runtime is
    // busy, without a record or an address, or for a record whose flag is
    // set. Only when the scope is not entered yet.
    void enterForCode(ScriptPlayer* movie, const RunningCode* code, ScriptThread* codeTimeline);
    // Puts back the saved movies (the root movie in the rules slot when the
    // saved one has gone); nothing for a scope never entered.
    void leave();
    bool active() const { return m_active; }

private:
    void save();

    LegacyActions& m_runtime;
    CurrentMovieSlot m_savedRules;
    CurrentMovieSlot m_savedCode;
    bool m_active = false;
};

} // namespace coreplayer
