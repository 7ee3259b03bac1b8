#pragma once
// The reviver walk of parse: each value, leaves first, is handed to the
// reviver with its holder as receiver and its key; an undefined answer
// deletes the member, anything else replaces it. An object's names are
// visited in for-in order until the first that is not its own.

#include "vm/core/atoms/Atom.h"

namespace qorex {

class FunctionObject;
class String;
class Toplevel;

class JSONReviver {
public:
    // A null reviver raises TypeError 1009 when the walk calls it.
    JSONReviver(Toplevel* toplevel, FunctionObject* reviver) : m_toplevel(toplevel), m_reviver(reviver) { }

    // TypeError 1009 for a null holder, 1010 for undefined.
    Atom walk(Atom holder, String* name);

private:
    Toplevel* m_toplevel;
    FunctionObject* m_reviver;
};

} // namespace qorex
