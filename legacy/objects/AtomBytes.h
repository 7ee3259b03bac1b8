#pragma once
// Values into the byte buffer of the debugger's messages.

namespace legacy {

class ByteBuffer;
class ScriptAtom;

// A string or name (looked through a bound-value box) as its bytes up to
// its first zero, then a terminating zero; any other value a zero alone.
void writeAtom(ByteBuffer& out, const ScriptAtom& value);

} // namespace legacy
