// The refusals of Loader, LoaderInfo and ApplicationDomain as movie code
// meets them before anything is loaded: each call's value, or "#<errorID>"
// of the error it raised.

#include "scriptblocks/player/ids/ApplicationDomainIds.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "scriptblocks/player/ids/LoaderContextIds.h"
#include "scriptblocks/player/ids/LoaderIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "tests/net/script/NetScriptRun.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace ids = scriptblocks::player::classes;

// Calls into the movie's own code: "new0", "call1", "get" and the like are functions the movie
// defines, and the last test lists them by name. Methods that return a string give the shown value
// or "#" and the error id; those that return an Atom hand on the object for further calls. The run
// is held by reference and has to outlive this object.
struct Calls {
    NetScriptRun& run;

    Atom playerClass(uint32_t id) { return run.bound.toplevel()->playerClass(id)->atom(); }
    Atom construct(uint32_t id) { return run.bound.call("new0", {playerClass(id)}); }
    Atom construct(uint32_t id, Atom argument) { return run.bound.call("new1", {playerClass(id), argument}); }
    // The content is left unwritten because the cases depend on the length alone: 0 is refused by
    // loadBytes, and 1023 is one byte too few for domain memory.
    Atom bytes(uint32_t length)
    {
        auto* array = ByteArrayObject::create(run.bound.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
        array->array()->setLength(length);
        return array->atom();
    }
    // The digit in the function's name is the number of arguments passed on, not counting the
    // object and the method name: call2 takes four atoms here.
    std::string call(Atom object, const char* name) { return run.attempt("call0", {object, run.text(name)}); }
    std::string call(Atom object, const char* name, Atom a) { return run.attempt("call1", {object, run.text(name), a}); }
    std::string call(Atom object, const char* name, Atom a, Atom b) { return run.attempt("call2", {object, run.text(name), a, b}); }
    // loadBytes of bytes that are no movie with a context whose parameters hold {p: value}.
    std::string loadBytesWithParameter(Atom value)
    {
        ClassClosure* object = run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object);
        // The argument count passed is 0, yet the array has one element: slot 0 holds the receiver
        // and is not counted.
        Atom argv[1] = {object->atom()};
        Atom parameters = object->construct(0, argv);
        // put answers an empty string on success, so these checks make sure that an error in the
        // outcome comes from loadBytes and not from the setup.
        EXPECT_EQ(run.put(parameters, "p", value), "");
        Atom context = construct(ids::LoaderContext::id);
        EXPECT_EQ(run.put(context, "parameters", parameters), "");
        // Four bytes rather than none, since an empty array would be refused with #2100 whatever
        // the parameters are.
        Atom none = bytes(4);
        return call(construct(ids::Loader::id), "loadBytes", none, context);
    }
};

// One row of a table: 'what' labels a failure, 'call' runs inside the movie's toplevel, and
// 'outcome' is compared with its text exactly.
struct Case {
    const char* what;
    std::function<std::string(Calls&)> call;
    const char* outcome;
};

// Plays the rows in order in a single run, so whatever one row leaves behind is there for the
// next. Rows that need a fresh object construct it themselves.
void runCases(const char* movie, const std::vector<Case>& cases)
{
    NetScriptRun run(movie);
    run.bound.enter([&] {
        // ASSERT_TRUE returns from the lambda alone: when the load fails, the test is marked
        // failed and no row runs.
        ASSERT_TRUE(run.load());
        Calls calls {run};
        for (const Case& c : cases) {
            // Names the row in a failure message, which would otherwise point at the same line for
            // all of them.
            SCOPED_TRACE(c.what);
            EXPECT_EQ(c.call(calls), c.outcome);
        }
    });
}

// Each row makes its own Loader, so no row depends on an earlier one. With nothing loaded, close
// raises #2029 while unload passes quietly, and the five child list methods all raise #2069, even
// with valid arguments.
TEST(LoaderErrors, ANewLoader)
{
    const std::vector<Case> cases = {
        {"close", [](Calls& c) { return c.call(c.construct(ids::Loader::id), "close"); }, "#2029"},
        {"unload", [](Calls& c) { return c.call(c.construct(ids::Loader::id), "unload"); }, "undefined"},
        {"content", [](Calls& c) { return c.run.get(c.construct(ids::Loader::id), "content"); }, "null"},
        {"loadBytes null", [](Calls& c) { return c.call(c.construct(ids::Loader::id), "loadBytes", kNullObjectAtom); }, "#2007"},
        {"loadBytes empty", [](Calls& c) { return c.call(c.construct(ids::Loader::id), "loadBytes", c.bytes(0)); }, "#2100"},
        {"load null", [](Calls& c) { return c.call(c.construct(ids::Loader::id), "load", kNullObjectAtom); }, "#2007"},
        {"load without a URL", [](Calls& c) { return c.call(c.construct(ids::Loader::id), "load", c.run.make(nullptr)); }, "#2007"},
        {"load with a digest",
         [](Calls& c) {
             // The digest has 64 hex digits and the setter accepts it, which the check on put
             // confirms. The refusal #2042 comes from load.
             Atom r = c.run.make("child.qvx");
             EXPECT_EQ(c.run.put(r, "digest", c.run.text("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff")), "");
             return c.call(c.construct(ids::Loader::id), "load", r);
         },
         "#2042"},
        // The context's parameters are copied first: only String values pass.
        {"loadBytes with a parameter that is no String", [](Calls& c) { return c.loadBytesWithParameter(c.run.bound.core()->intToAtom(1)); }, "#2196"},
        {"loadBytes with a null parameter", [](Calls& c) { return c.loadBytesWithParameter(kNullObjectAtom); }, "#2196"},
        {"loadBytes with String parameters", [](Calls& c) { return c.loadBytesWithParameter(c.run.text("1")); }, "undefined"},
        {"addChild", [](Calls& c) { return c.call(c.construct(ids::Loader::id), "addChild", c.construct(ids::Sprite::id)); }, "#2069"},
        {"addChildAt",
         [](Calls& c) { return c.call(c.construct(ids::Loader::id), "addChildAt", c.construct(ids::Sprite::id), c.run.bound.core()->intToAtom(0)); },
         "#2069"},
        {"removeChild", [](Calls& c) { return c.call(c.construct(ids::Loader::id), "removeChild", c.construct(ids::Sprite::id)); }, "#2069"},
        {"removeChildAt", [](Calls& c) { return c.call(c.construct(ids::Loader::id), "removeChildAt", c.run.bound.core()->intToAtom(0)); }, "#2069"},
        {"setChildIndex",
         [](Calls& c) { return c.call(c.construct(ids::Loader::id), "setChildIndex", c.construct(ids::Sprite::id), c.run.bound.core()->intToAtom(0)); },
         "#2069"},
    };
    runCases("app:/lab.qvx", cases);
}

// Before any load, the values that come from a movie's header raise #2099, while the byte counts
// read 0 and url, content and contentType read null.
TEST(LoaderErrors, TheLoaderInfoOfANewLoader)
{
    // Makes a new Loader on each call. Rows that compare a Loader with its info therefore fetch
    // both themselves, or they would compare objects of two different Loaders.
    auto info = [](Calls& c) { return c.run.bound.call("get", {c.construct(ids::Loader::id), c.run.text("contentLoaderInfo")}); };
    // Builds a row's function from a property name. The captures are by value because the function
    // runs after read has returned.
    auto read = [info](const char* name) { return [info, name](Calls& c) { return c.run.get(info(c), name); }; };
    const std::vector<Case> cases = {
        {"width", read("width"), "#2099"},
        {"height", read("height"), "#2099"},
        {"frameRate", read("frameRate"), "#2099"},
        {"qvxVersion", read("qvxVersion"), "#2099"},
        {"bytesLoaded", read("bytesLoaded"), "0"},
        {"bytesTotal", read("bytesTotal"), "0"},
        {"url", read("url"), "null"},
        {"content", read("content"), "null"},
        {"contentType", read("contentType"), "null"},
        {"the loader",
         [info](Calls& c) {
             Atom loader = c.construct(ids::Loader::id);
             Atom i = c.run.bound.call("get", {loader, c.run.text("contentLoaderInfo")});
             return std::string(c.run.bound.call("get", {i, c.run.text("loader")}) == loader ? "same" : "other");
         },
         "same"},
        {"dispatchEvent", [info](Calls& c) { return c.call(info(c), "dispatchEvent", c.construct(ids::Event::id, c.run.text("complete"))); }, "#2118"},
        {"uncaughtErrorEvents of the Loader and of its LoaderInfo",
         [](Calls& c) {
             // Each property is read twice: "kept" means that both second reads gave the same
             // objects as the first, and "distinct" that the Loader and its info have one each.
             // Had the getters made new objects, the text would say "remade".
             Atom loader = c.construct(ids::Loader::id);
             Atom i = c.run.bound.call("get", {loader, c.run.text("contentLoaderInfo")});
             Atom a = c.run.bound.call("get", {loader, c.run.text("uncaughtErrorEvents")});
             Atom b = c.run.bound.call("get", {i, c.run.text("uncaughtErrorEvents")});
             const bool kept = a == c.run.bound.call("get", {loader, c.run.text("uncaughtErrorEvents")}) &&
                               b == c.run.bound.call("get", {i, c.run.text("uncaughtErrorEvents")});
             return c.run.show(a) + " " + c.run.show(b) + (kept ? " kept" : " remade") + (a == b ? " shared" : " distinct");
         },
         "[object UncaughtErrorEvents] [object UncaughtErrorEvents] kept distinct"},
        {"the same LoaderInfo each time",
         [](Calls& c) {
             Atom loader = c.construct(ids::Loader::id);
             // Atom equality is object identity here, so "same" means the getter did not make a
             // second LoaderInfo.
             return std::string(c.run.bound.call("get", {loader, c.run.text("contentLoaderInfo")}) == c.run.bound.call("get", {loader, c.run.text("contentLoaderInfo")}) ? "same" : "other");
         },
         "same"},
    };
    runCases("app:/lab.qvx", cases);
}

// Null is treated differently by the two lookups: hasDefinition answers false, getDefinition
// raises #2007. A name that is not found gives false and #1065. In a new domain both answer
// without an error, even for a player class that the parent domain can find.
TEST(LoaderErrors, ApplicationDomains)
{
    // Reads the static getter afresh each time. The wrapper differs from call to call, but the
    // domain behind it is the same, so rows must not compare these atoms to identify a domain.
    auto current = [](Calls& c) { return c.run.bound.call("get", {c.playerClass(ids::ApplicationDomain::id), c.run.text("currentDomain")}); };
    // Sets domain memory of the given length and reads the length back through the same wrapper. A
    // refused set returns its error instead: memory(1023) gives "#1504", memory(1024) gives
    // "1024". The rows share one domain, so the 4096 bytes replace the 1024 set before them.
    auto memory = [current](uint32_t length) {
        return [current, length](Calls& c) {
            Atom domain = current(c);
            const std::string set = c.run.put(domain, "domainMemory", c.bytes(length));
            return set.empty() ? c.run.get(c.run.bound.call("get", {domain, c.run.text("domainMemory")}), "length") : set;
        };
    };
    const std::vector<Case> cases = {
        {"hasDefinition of a player class", [current](Calls& c) { return c.call(current(c), "hasDefinition", c.run.text("zolvo.net.URLRequest")); }, "true"},
        {"hasDefinition of nothing", [current](Calls& c) { return c.call(current(c), "hasDefinition", c.run.text("lab.Nothing")); }, "false"},
        {"hasDefinition of null", [current](Calls& c) { return c.call(current(c), "hasDefinition", kNullObjectAtom); }, "false"},
        {"getDefinition of null", [current](Calls& c) { return c.call(current(c), "getDefinition", kNullObjectAtom); }, "#2007"},
        {"getDefinition of nothing", [current](Calls& c) { return c.call(current(c), "getDefinition", c.run.text("lab.Nothing")); }, "#1065"},
        {"getDefinition of a vector type", [current](Calls& c) { return c.call(current(c), "getDefinition", c.run.text("__TV3__.vec.Vector.<String>")); },
         "[class Vector.<String>]"},
        {"a vector type by its short name",
         [current](Calls& c) {
             // Both spellings have to give the very same class, not just two classes that print
             // alike.
             Atom shortName = c.run.bound.call("call1", {current(c), c.run.text("getDefinition"), c.run.text("Vector.<int>")});
             Atom fullName = c.run.bound.call("call1", {current(c), c.run.text("getDefinition"), c.run.text("__TV3__.vec.Vector.<int>")});
             return std::string(shortName == fullName ? "same" : "other");
         },
         "same"},
        {"the current domain's parent", [current](Calls& c) { return c.run.get(current(c), "parentDomain"); }, "null"},
        // A domain no load has used yet answers nothing.
        {"getDefinition in a new domain",
         [current](Calls& c) { return c.call(c.construct(ids::ApplicationDomain::id, current(c)), "getDefinition", c.run.text("zolvo.net.URLRequest")); },
         "null"},
        {"hasDefinition in a new domain",
         [current](Calls& c) { return c.call(c.construct(ids::ApplicationDomain::id, current(c)), "hasDefinition", c.run.text("zolvo.net.URLRequest")); },
         "false"},
        {"the current domain's definition names, sorted",
         [current](Calls& c) {
             // The names are read one index at a time as text and sorted, so the row does not
             // depend on their order. An answer that is no number, such as an error id, would make
             // std::stoi throw.
             Atom names = c.run.bound.call("call0", {current(c), c.run.text("getQualifiedDefinitionNames")});
             std::vector<std::string> items;
             const int length = std::stoi(c.run.get(names, "length"));
             for (int i = 0; i < length; ++i)
                 items.push_back(c.run.get(names, std::to_string(i).c_str()));
             std::sort(items.begin(), items.end());
             std::string joined;
             for (const std::string& item : items)
                 joined += (joined.empty() ? "" : " ") + item;
             // The list holds the movie's own definitions, the functions Calls uses among them,
             // and no player classes. A function added to that movie changes the expected text.
             return joined;
         },
         "call0 call1 call2 call3 call4 defaults get header make navigate new0 new1 put send"},
        {"the definition names of a new domain",
         [current](Calls& c) { return c.call(c.construct(ids::ApplicationDomain::id, current(c)), "getQualifiedDefinitionNames"); }, "null"},
        {"currentDomain is a new wrapper each time", [current](Calls& c) { return std::string(current(c) == current(c) ? "same" : "other"); }, "other"},
        {"domain memory of 1023 bytes", memory(1023), "#1504"},
        {"domain memory of 1024 bytes", memory(1024), "1024"},
        {"domain memory of 4096 bytes", memory(4096), "4096"},
        {"MIN_DOMAIN_MEMORY_LENGTH", [](Calls& c) { return c.run.get(c.playerClass(ids::ApplicationDomain::id), "MIN_DOMAIN_MEMORY_LENGTH"); }, "1024"},
    };
    runCases("app:/lab.qvx", cases);
}

} // namespace
} // namespace coreplayer::test
