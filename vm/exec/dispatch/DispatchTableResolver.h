#pragma once
// First-use resolution of a dispatch table: one method environment per
// dispatch id (shared with the base table where the method is inherited)
// and one for the instance initializer, all closing over one scope chain.
// A linked table is never resolved again.

namespace qorex {

class DispatchTable;
class MethodEnv;
class MethodInfo;
class ScopeChain;

// A new environment, recorded in the scope's block environment as the
// environment of the method's id when that id has none yet (a second
// registration is refused, and traced under the verbose flag "traits").
MethodEnv* makeMethodEnv(MethodInfo* method, ScopeChain* scope);

void resolveDispatchTable(DispatchTable* table, ScopeChain* scope);

} // namespace qorex
