/*
 * Allocates a code context on the collected heap, ties it to its domain environment and reports it
 * to its movie, if it has one, by weak reference.
 */
#include "player/host/realm/PlayerCodeContext.h"

#include "gc/collector/GC.h"
#include "player/host/realm/ScriptMovie.h"

namespace coreplayer {

using KKgc::GC;

PlayerCodeContext* PlayerCodeContext::create(GC* gc, qorex::DomainEnv* env, const PlayerCompatibilityFlags& flags,
                                             ScriptMovie* movie)
{
    auto* context = new (gc->alloc(sizeof(PlayerCodeContext), GC::kZero | GC::kContainsPointers | GC::kFinalize |
                                                                  GC::kExactlyTraced)) PlayerCodeContext(flags, movie);
    // Stored through the write barrier so that the collector learns of the new reference to env.
    GC::writeBarrier(gc, context, &context->m_domainEnv, env);
    if (movie)
        movie->noteCodeContext(gc->getWeakRef(context));
    return context;
}

bool PlayerCodeContext::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_domainEnv);
    return false;
}

} // namespace coreplayer
