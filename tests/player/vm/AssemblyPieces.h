#pragma once
// Pieces of assembly text the host tests' programs share.

#include "tests/vm/support/PlainInitializers.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace coreplayer::test {

using qorex::test::kPlainScriptInit;

// The bodies of methods on an object's property found by name at run time:
// get(object, name) reads it, NAME(object, name, value) sets it, and
// callN(object, name, a1 ... aN) calls it.
inline std::string lateGetBody(const std::string& name = "get")
{
    return ".body " + name + " max_stack=3 local_count=3 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n    getlocal1\n    getlocal2\n"
           "    getproperty multinamelate([package(\"\")])\n    returnvalue\n";
}

inline std::string lateSetBody(const std::string& name)
{
    return ".body " + name + " max_stack=4 local_count=4 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n    getlocal1\n    getlocal2\n    getlocal3\n"
           "    setproperty multinamelate([package(\"\")])\n    returnvoid\n";
}

inline std::string lateCallBody(int n)
{
    const std::string locals = std::to_string(n + 3);
    std::string body = ".body call" + std::to_string(n) + " max_stack=" + locals + " local_count=" + locals
        + " init_scope_depth=0 max_scope_depth=1\n    getlocal0\n    pushscope\n";
    for (int i = 1; i <= n + 2; ++i)
        body += (i <= 3 ? "    getlocal" : "    getlocal ") + std::to_string(i) + "\n";
    return body + "    callproperty multinamelate([package(\"\")]), " + std::to_string(n) + "\n    returnvalue\n";
}

// The declaration of callN (the receiver, the name and N arguments), for
// a lateCallBody(n).
inline std::string lateCallMethod(int n)
{
    std::string text = ".method call" + std::to_string(n) + "\n";
    for (int i = 0; i < n + 2; ++i)
        text += "    .param *\n";
    return text;
}

// The body 'name'() that returns the class package::cls.
inline std::string classBody(const std::string& name, const std::string& package, const std::string& cls)
{
    return ".body " + name + " max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n    getlex qname(package(\"" + package + "\"), \"" + cls + "\")\n    returnvalue\n";
}

// The body 'name'(a1, a2) that returns new package::cls(a1, a2).
inline std::string constructTwoBody(const std::string& name, const std::string& package, const std::string& cls)
{
    const std::string qname = "qname(package(\"" + package + "\"), \"" + cls + "\")";
    return ".body " + name + " max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n    findpropstrict " + qname + "\n    getlocal1\n    getlocal2\n"
           "    constructprop " + qname + ", 2\n    returnvalue\n";
}

// NAME(target, type): adds the global method 'handler' as target's
// listener for 'type'.
inline std::string addListenerBody(const std::string& name, const std::string& handler)
{
    return ".body " + name + " max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n    getlocal1\n    getlocal2\n    getlocal0\n"
           "    getproperty \"" + handler + "\"\n    callpropvoid \"addEventListener\", 2\n    returnvoid\n";
}

// listen(target, type): adds the global method "record" as target's
// listener for 'type'.
inline std::string listenBody() { return addListenerBody("listen", "record"); }

// app(): NativeApplication.nativeApplication.
inline std::string applicationBody()
{
    return R"(.body app max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.desktop"), "NativeApplication")
    getproperty "nativeApplication"
    returnvalue
)";
}

// makeWindow(): a new NativeWindow of new NativeWindowInitOptions.
inline std::string makeWindowBody()
{
    return R"(.body makeWindow max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.display"), "NativeWindow")
    findpropstrict qname(package("zolvo.display"), "NativeWindowInitOptions")
    constructprop qname(package("zolvo.display"), "NativeWindowInitOptions"), 0
    constructprop qname(package("zolvo.display"), "NativeWindow"), 1
    returnvalue
)";
}

// The declaration of a method 'name' taking 'params' untyped arguments.
inline std::string methodDeclaration(const std::string& name, int params)
{
    std::string text = ".method " + name + "\n";
    for (int i = 0; i < params; ++i)
        text += "    .param *\n";
    return text;
}

// The body 'name'(value): pushes value on the global object's array "log".
inline std::string pushToLogBody(const std::string& name)
{
    return ".body " + name + " max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n    getlocal0\n    getproperty \"log\"\n    getlocal1\n"
           "    callpropvoid \"push\", 1\n    returnvoid\n";
}

// The body 'name'(event): closes the event's target.
inline std::string closeTargetBody(const std::string& name)
{
    return ".body " + name + " max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n    getlocal1\n    getproperty \"target\"\n"
           "    callpropvoid \"close\", 0\n    returnvoid\n";
}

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

// The body of init() that gives the global object an empty array "log"
// (what pushToLogBody pushes to).
inline const char* const kLogInitBody = R"(.body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    newarray 0
    setproperty "log"
    returnvoid
)";

// The body 'name'(x): throws a new Error whose message is x.
inline std::string throwingBody(const std::string& name)
{
    return ".body " + name + " max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n    findpropstrict qname(package(\"\"), \"Error\")\n    getlocal1\n"
           "    constructprop qname(package(\"\"), \"Error\"), 1\n    throw\n";
}

// A program of its own with writeDyn(object, output): a
// dynamicPropertyWriter's writeDynamicProperties that writes the one pair
// "only" = 7.
inline const std::string kWriteOnlySevenProgram = R"(
.method writeDyn
    .param *
    .param *
.method init
.body writeDyn max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal2
    pushstring "only"
    pushbyte 7
    callpropvoid "writeDynamicProperty", 2
    returnvoid
.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    returnvoid
.script init
    .trait method "writeDyn" writeDyn
)";

} // namespace coreplayer::test
