#include "player/vm/realm/PlayerCodeContext.h"

#include "gc/collector/GC.h"
#include "player/vm/realm/ScriptMovie.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/methodenv/MethodEnv.h"

namespace coreplayer {

using KKgc::GC;

PlayerCodeContext* PlayerCodeContext::create(GC* gc, qorex::DomainEnv* env, const PlayerCompatibilityFlags& flags,
                                             ScriptMovie* movie)
{
    auto* context = new (gc->alloc(sizeof(PlayerCodeContext), GC::kZero | GC::kContainsPointers | GC::kFinalize |
                                                                  GC::kExactlyTraced)) PlayerCodeContext(flags, movie);
    GC::writeBarrier(gc, context, &context->m_domainEnv, env);
    if (movie)
        movie->noteCodeContext(gc->getWeakRef(context));
    return context;
}

ScriptMovie* PlayerCodeContext::movieOf(const qorex::MethodEnv* env)
{
    qorex::BytecodeEnv* code = env ? env->bytecodeEnv() : nullptr;
    return code && code->codeContext() ? from(code->codeContext())->movie() : nullptr;
}

bool PlayerCodeContext::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_domainEnv);
    return false;
}

} // namespace coreplayer
