#pragma once
// Whether an override's signature agrees with the inherited method's.
// Every mismatch is reported on the core's console.

namespace qorex {

class MethodInfo;

// May give 'override' (and so its type's later overrides) the receiver-coercion flag.
bool signaturesAgree(MethodInfo* inherited, MethodInfo* override);

} // namespace qorex
