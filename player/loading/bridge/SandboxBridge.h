#pragma once
// Values crossing between two toplevels: copies by an AMF3 round trip (the
// writer of the source toplevel, the reader of the target's), functions as
// proxy functions of the target toplevel, errors as new errors of the
// target. No reference into the source toplevel reaches the target.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {
class Exception;
class Toplevel;
}

namespace coreplayer {

namespace SandboxBridge {

// The toplevels are the domains' (a movie's PlayerToplevel), not the
// OxmObject::toplevel of a value: objects of builtin classes answer the
// core's builtin toplevel there, shared by every domain.
//
// Copies values[0, count) from 'source' into 'target', in order, into out
// (which may be values). A Function becomes a proxy function with a null
// receiver; an Error or RegExp a new one of the target carrying the
// enumerable properties of its copy.
void duplicateValues(uint32_t count, const qorex::Atom* values, qorex::Toplevel* source, qorex::Toplevel* target,
                     qorex::Atom* out);
qorex::Atom duplicateValue(qorex::Atom value, qorex::Toplevel* source, qorex::Toplevel* target);

// A function of 'target' that calls 'function' on 'receiver' with its
// arguments copied into 'source' and answers the result copied back;
// null when 'function' is no Function or the proxy cannot be made (a
// toplevel without the player library among them).
qorex::Atom makeProxyFunction(qorex::Atom function, qorex::Atom receiver, qorex::Toplevel* source,
                              qorex::Toplevel* target);

// A new exception of 'to' whose value is the copy of the thrown one.
qorex::Exception* translateException(qorex::Exception* exception, qorex::Toplevel* from, qorex::Toplevel* to);

} // namespace SandboxBridge

} // namespace coreplayer
