#pragma once
// The class object of RegExp: construction from a pattern and flags (or
// from another RegExp), calling the class, and the core's compile cache
// every RegExp it makes goes through.

#include "vm/builtins/regexp/RegExpObject.h"   // the instances: the generated factories name both
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class RegExpCompileCache;
class Toplevel;

class RegExpClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    static RegExpClass* of(Toplevel* toplevel);
    // The core's cache, made on first use.
    static RegExpCompileCache* compileCache(OxmCore* core);

    // (pattern, flags), missing ones undefined. A RegExp pattern is copied
    // (TypeError 1100 with flags); otherwise ToString of the pattern ("" for
    // undefined) with ToString of the flags, or none for undefined.
    Atom construct(int32_t argc, Atom* argv) override;
    // A RegExp alone (or with undefined flags) is returned as it is.
    Atom call(int32_t argc, Atom* argv) override;

    // 'flags' null: none given (a source written with slashes carries its own).
    RegExpObject* newRegExp(String* source, String* flags);
    // Class initializer: the prototype becomes a RegExp of the source "(?:)".
    void installRegExpPrototype();
};

} // namespace qorex
