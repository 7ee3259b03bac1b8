#pragma once
// The natives of ExternalInterface: the root player's bridge answers, the
// bridge script, the access checks around evaluation and call-out, the
// callback records and the two quoting forms of strings.
//
// A callback record keeps the closure content registered, the class
// object (its _callIn runs the call) and the registering security context
// alive as a collector root; the root player's registry owns it.

#include "player/core/platform/ExternalHost.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"

#include <string>
#include <string_view>

namespace KKgc {
class GCRoot;
}

namespace qorex {

class ArrayObject;

// Above content version 24 strings are quoted in the strict form (every
// control escaped, the solidus too); at 24 and below in the legacy one.
bool usesStrictExternalQuoting(int32_t contentVersion);
// The quoted text of a string's UTF-16 units in either form; 'error' the
// legacy form of an error text, which rewrites nothing.
std::string quoteForHostScript(const char16_t* units, size_t count, bool strict, bool error);

class ExternalInterfaceClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    bool get_available();
    String* get_objectID();
    bool get_activeX();
    void _initJS();
    OxmObject* _getPropNames(Atom o);
    void _addCallback(String* functionName, OxmObject* closure, bool hasNullCallback);
    String* _evalJS(String* expression);
    String* _callOut(String* request);
    String* _quotedStringFromError(OxmObject* e);
    String* _quotedStringFromString(String* s);
};

} // namespace qorex
