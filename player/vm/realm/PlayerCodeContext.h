#pragma once
// The code context of a movie's code: its domain environment, its
// compatibility flags and the movie (with it the realm). Method frames of
// the movie's code carry it through their bytecode environment, so the
// player can tell for running code which movie and domain it belongs to.
// The VM sees it as its opaque CodeContext.

#include "gc/collector/GCObject.h"
#include "player/vm/realm/PlayerCompatibility.h"

namespace qorex {
class CodeContext;
class DomainEnv;
class MethodEnv;
}

namespace coreplayer {

class ScriptMovie;

class PlayerCodeContext final : public KKgc::GCTraceableObject {
public:
    // 'movie' may be null (code of no movie). A movie that goes first
    // leaves the context as code of no movie.
    static PlayerCodeContext* create(KKgc::GC* gc, qorex::DomainEnv* env, const PlayerCompatibilityFlags& flags,
                                     ScriptMovie* movie);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    qorex::DomainEnv* domainEnv() const { return m_domainEnv; }
    const PlayerCompatibilityFlags& compatibility() const { return m_flags; }
    ScriptMovie* movie() const { return m_movie; }
    void forgetMovie() { m_movie = nullptr; }

    qorex::CodeContext* asCodeContext() { return reinterpret_cast<qorex::CodeContext*>(this); }
    static PlayerCodeContext* from(const qorex::CodeContext* context)
    {
        return const_cast<PlayerCodeContext*>(reinterpret_cast<const PlayerCodeContext*>(context));
    }
    // The movie whose code 'env' runs (a function's call environment, a
    // class's instance initializer); null for code of no movie.
    static ScriptMovie* movieOf(const qorex::MethodEnv* env);

private:
    PlayerCodeContext(const PlayerCompatibilityFlags& flags, ScriptMovie* movie) : m_flags(flags), m_movie(movie) { }

    qorex::DomainEnv* m_domainEnv = nullptr;
    PlayerCompatibilityFlags m_flags;
    ScriptMovie* m_movie;
};

} // namespace coreplayer
