/*
 * Strings made here are interned, so tests can compare them by pointer, while each namespace is a
 * new object.
 */
#pragma once
// A core with helpers that make namespaces and print names.

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"

#include <string>

namespace qorex::test {

class NamesTest : public CoreTest {
protected:
    String* str(const char* text) { return core()->strings().internStringLatin1(text); }
    Namespace* ns(const char* uri, NamespaceKind kind = NamespaceKind::Public, int32_t version = 0)
    {
        String* u = str(uri);
        // Private namespaces get the null string as prefix, an empty URI serves as its own prefix,
        // and otherwise the prefix is undefined. The version is an API version, not an index.
        Atom prefix = kind == NamespaceKind::Private ? kNullStringAtom : (u->isEmpty() ? u->toAtom() : kUndefinedAtom);
        return Namespace::create(gc(), prefix, u, kind, version);
    }
    template<class Printable>
    std::string printed(const Printable& value, int mode)
    {
        // The text is returned as a std::string, so it outlives the local buffer.
        StringBuffer buffer(core());
        value.print(buffer, mode);
        return buffer.c_str();
    }
};

} // namespace qorex::test
