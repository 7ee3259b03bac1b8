#pragma once
// Exception handling, null checks and interrupt polling for compiled bodies.
//
// tryCatch runs 'body' inside an ExceptionFrame; a script error leaving it
// is offered to the clauses in order, and the first whose type accepts the
// value (isType; kCatchAll accepts every value) runs with it. An
// uncatchable error (Exception::kNeverCaught) matches no clause. No match
// rethrows the same exception to the next outer frame; a throw inside a
// handler goes there too.

#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/exec/script/Script.h"

#include <functional>
#include <initializer_list>

namespace qorex {

class OxmObject;

namespace script {

struct CatchClause {
    static constexpr int32_t kCatchAll = -1;
    int32_t type;   // a BuiltinClassId, or kCatchAll
    std::function<void(Atom)> handler;
    CatchClause(BuiltinClassId id, std::function<void(Atom)> h) : type(int32_t(id)), handler(std::move(h)) { }
    CatchClause(int32_t any, std::function<void(Atom)> h) : type(any), handler(std::move(h)) { }
};

void tryCatch(Env env, const std::function<void()>& body, std::initializer_list<CatchClause> clauses);

// TypeError 1009 for a null receiver, 1010 for undefined; other values pass.
void checkNotNull(Env env, Atom value);

// Long loops poll for interrupts (time limits, termination) at each turn.
// A poll is a point where the body can stop, builtin or not: a pending
// interrupt is delivered there (the embedding raises its error).
void pollInterrupts(Env env);

// Bodies that recurse on script data (through conversions and calls that
// come back to them) check the native stack on entry, as interpreted calls
// do: below the core's limit, CoreInterrupts::handleStackOverflow raises the
// stack-overflow error.
void checkNativeStack(Env env);

} // namespace script
} // namespace qorex
