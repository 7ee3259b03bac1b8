#pragma once
// The native package functions of the player library, one holder per
// package. Each takes the calling script's global object first, from which
// it reaches its toplevel and core.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {
class ArrayObject;
class ByteArrayObject;
class OxmObject;
class String;
}

namespace coreplayer {

struct ZolvoUtilScript {
    // True for 3109405 when player compatibility flag 33 of the running code is on.
    static bool watson(qorex::OxmObject* global, int32_t code);
    // The arguments' string forms, separated by spaces, as one console line.
    static void trace(qorex::OxmObject* global, qorex::ArrayObject* rest);
    // Null counts as "null". See MultiByteEscapes.h.
    static qorex::String* unescapeMultiByte(qorex::OxmObject* global, qorex::String* value);
    static qorex::String* escapeMultiByte(qorex::OxmObject* global, qorex::String* value);
    // Milliseconds since the caller's toplevel was made, on the monotonic
    // clock (the player's), wrapped below 2^31.
    static int32_t getTimer(qorex::OxmObject* global);
    // ArgumentError 1507 for null; ReferenceError 1065 when nothing defines it.
    static qorex::Atom getDefinitionByName(qorex::OxmObject* global, qorex::String* name);
    // The class alias of the value's type (of a class's instances); null for
    // none and for null; TypeError 1010 for undefined.
    static qorex::String* getAliasName(qorex::OxmObject* global, qorex::Atom value);
};

struct ZolvoCryptoScript {
    // 0 bytes: null. Above 1024: Error 2004. From the secure random source.
    static qorex::OxmObject* generateRandomBytes(qorex::OxmObject* global, uint32_t count);
};

struct ZolvoDebuggerScript {
    // Stops in the debugger when the core has one.
    static void enterDebugger(qorex::OxmObject* global);
};

// Authoring-tool functions: IllegalOperationError 2013 here.
struct TessarantaUtilScript {
    static void KKEndCommand(qorex::OxmObject* global, bool success, qorex::String* result);
    static qorex::String* KKExecute(qorex::OxmObject* global, qorex::String* command);
};

struct ZolvoProfilerScript {
    // The redraw-region colour (opaque) and whether redraw regions show.
    static void showRedrawRegions(qorex::OxmObject* global, bool on, uint32_t color);
    static void profile(qorex::OxmObject* global, bool on);
};

} // namespace coreplayer

namespace qorex {
using coreplayer::TessarantaUtilScript;
using coreplayer::ZolvoCryptoScript;
using coreplayer::ZolvoDebuggerScript;
using coreplayer::ZolvoProfilerScript;
using coreplayer::ZolvoUtilScript;
} // namespace qorex
