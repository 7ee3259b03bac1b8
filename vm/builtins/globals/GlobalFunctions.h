#pragma once
// The global functions of the library's script, bound as natives: each
// takes the calling script's global object first and runs the Toplevel's
// operation of the same name.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class OxmObject;
class String;

struct GlobalFunctions {
    static String* decodeURI(OxmObject* global, String* uri);
    static String* decodeURIComponent(OxmObject* global, String* uri);
    static String* encodeURI(OxmObject* global, String* uri);
    static String* encodeURIComponent(OxmObject* global, String* uri);
    static bool isNaN(OxmObject* global, double n);
    static bool isFinite(OxmObject* global, double n);
    static double parseInt(OxmObject* global, String* s, int32_t radix);
    static double parseFloat(OxmObject* global, String* s);
    static String* escape(OxmObject* global, String* s);
    static String* unescape(OxmObject* global, String* s);
    static bool isXMLName(OxmObject* global, Atom value);
    static bool bugzilla(OxmObject* global, int32_t n);
};

} // namespace qorex
