#pragma once
// Pieces of assembly text the host tests' programs share.

#include "tests/vm/support/PlainInitializers.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace coreplayer::test {

using qorex::test::kPlainScriptInit;

// An endless loop (a backward jump each round) as the try block tN, with
// the handler label hN after it, for an ".exception tN hN hN" entry.
inline std::string endlessTry(int n)
{
    const std::string k = std::to_string(n);
    return "t" + k + ":\n    jump c" + k + "\nl" + k + ":\n    label\nc" + k + ":\n    jump l" + k + "\nh" + k + ":\n";
}

// A handler's start: the caught error into local 'local', then its errorID
// into the global object's slot 'slot'.
inline std::string keepErrorId(int local, const std::string& slot)
{
    const std::string k = std::to_string(local);
    return "    setlocal" + k + "\n    getlocal0\n    pushscope\n    getlocal0\n    getlocal" + k
        + "\n    getproperty \"errorID\"\n    setproperty \"" + slot + "\"\n";
}

// The body of makeDispatcher(): a new EventDispatcher with the global
// object's method 'second' listening for the event type 'first' of each pair.
inline std::string makeDispatcherBody(std::initializer_list<std::pair<const char*, const char*>> listeners)
{
    std::string body = ".body makeDispatcher max_stack=4 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                       "    getlocal0\n"
                       "    pushscope\n"
                       "    findpropstrict qname(package(\"zolvo.events\"), \"EventDispatcher\")\n"
                       "    constructprop qname(package(\"zolvo.events\"), \"EventDispatcher\"), 0\n";
    for (const auto& [type, method] : listeners)
        body += std::string("    dup\n    pushstring \"") + type + "\"\n    getlocal0\n    getproperty \"" + method
            + "\"\n    callpropvoid \"addEventListener\", 2\n";
    return body + "    returnvalue\n";
}

} // namespace coreplayer::test
