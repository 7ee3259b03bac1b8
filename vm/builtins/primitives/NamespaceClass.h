#pragma once
// The class object of Namespace and the natives of namespace values (a
// Namespace* receiver, not an object: NamespaceValue only holds them).

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class Namespace;
class String;

class NamespaceClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    // No argument: the empty URI. One: newNamespaceFromAtom. Two (prefix,
    // uri): newNamespaceFromPrefixAndURI; a non-empty prefix with an empty
    // URI raises TypeError 1098. All public.
    Atom construct(int32_t argc, Atom* argv) override;
    // One namespace argument is returned as it is; otherwise construct.
    Atom call(int32_t argc, Atom* argv) override;
};

struct NamespaceValue {
    // The prefix, or undefined.
    static Atom get_prefix(Namespace* self);
    static String* get_uri(Namespace* self);
};

} // namespace qorex
