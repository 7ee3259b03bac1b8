#pragma once
// Printable forms of types, methods, multinames and values for traces and
// error messages.

#include "vm/core/atoms/Atom.h"

namespace qorex {

class MethodInfo;
class Multiname;
class OxmCore;
class String;
class Traits;
class ValuePrinter;

// "*" for no type; "class " and the instance type's text for a class type;
// else the namespace's URI and "." when it is not empty, then the name
// ("(null)" for none).
void printTraits(ValuePrinter& out, const Traits* type);
// The method's name in its pool, nothing for none.
void printMethodName(ValuePrinter& out, const MethodInfo* method);

String* formatTraits(OxmCore* core, const Traits* type);
String* formatMethodName(OxmCore* core, const MethodInfo* method);   // empty for none
String* formatMultiname(OxmCore* core, const Multiname* name);       // empty for none
String* formatAtom(OxmCore* core, Atom value);                       // strings quoted

} // namespace qorex
