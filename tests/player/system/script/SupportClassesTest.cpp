// The loading contexts, Security, ProductManager, Responder, Endian and the
// window options as script code sees them: probe tables per sandbox, and
// movie code for what only natives can see (the path a download asks for,
// the values a sandbox-bridge proxy passes on).

#include "player/system/script/ProductManagerNatives.h"
#include "player/system/script/ResponderNatives.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "scriptblocks/player/ids/PointIds.h"
#include "scriptblocks/player/ids/RectangleIds.h"
#include "scriptblocks/player/ids/SecurityIds.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/telemetry/Telemetry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;
using namespace qorex;

// Copies a script string out as UTF-8. A null string becomes the marker (null), which the download
// table uses to expect that no path was set. The std::string is built before the temporary copy
// goes away.
std::string utf8(String* s) { return s ? std::string(StringUtf8Copy(s).data()) : std::string("(null)"); }

TEST(SupportClasses, LoaderContextsAndDownloadsInApplicationContent)
{
    // Run as application content, where code import starts out as false; the remote and local
    // sandboxes below start with true. download answers false for good names too, so its answer
    // cannot show which path was asked for, and a separate test reads that from the native object.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.system.Security.sandboxType", Kind::Returned, "application"},
        {"new zolvo.system.LoaderContext().allowCodeImport", Kind::Returned, "false"},
        {"new zolvo.system.LoaderContext().allowLoadBytesCodeExecution", Kind::Returned, "false"},
        {"new zolvo.system.LoaderContext().checkPolicyFile", Kind::Returned, "false"},
        {"new zolvo.system.LoaderContext(true).checkPolicyFile", Kind::Returned, "true"},
        {"new zolvo.system.LoaderContext().imageDecodingPolicy", Kind::Returned, "onDemand"},
        {"new zolvo.system.LoaderContext().parameters", Kind::Returned, "null"},
        {"new zolvo.system.LoaderContext().requestedContentParent", Kind::Returned, "null"},
        {"new zolvo.system.LoaderContext().securityDomain", Kind::Returned, "null"},
        {"new zolvo.system.JPEGLoaderContext(0.5).deblockingFilter", Kind::Returned, "0.5"},
        {"new zolvo.system.JPEGLoaderContext(0.5).checkPolicyFile", Kind::Returned, "false"},
        {"new zolvo.system.JPEGLoaderContext(0.5, true).checkPolicyFile", Kind::Returned, "true"},
        {"new zolvo.system.JPEGLoaderContext().allowCodeImport", Kind::Returned, "false"},
        {"new zolvo.system.JPEGLoaderContext().imageDecodingPolicy", Kind::Returned, "onDemand"},
        {"new zolvo.system.Security()", Kind::Raised, "ArgumentError #2012"},
        {"new zolvo.system.SecurityDomain()", Kind::Raised, "ArgumentError #2012"},
        {"zolvo.system.Security.APPLICATION", Kind::Returned, "application"},
        {"zolvo.system.Security.LOCAL_WITH_NETWORK", Kind::Returned, "localWithNetwork"},
        {"zolvo.utils.Endian.BIG_ENDIAN", Kind::Returned, "bigEndian"},
        {"zolvo.utils.Endian.LITTLE_ENDIAN", Kind::Returned, "littleEndian"},
        {"mirel.utils.ProductManager.isAllowed", Kind::Returned, "true"},
        {R"(new mirel.utils.ProductManager("any").launch())", Kind::Returned, "false"},
        {R"(new mirel.utils.ProductManager("any", true).installedVersion)", Kind::Returned, "null"},
        {"new mirel.utils.ProductManager().running", Kind::Returned, "false"},
        {R"(new mirel.utils.ProductManager().download(null, "app", ["a", "b-1"]))", Kind::Returned, "false"},
        // Without a file name nothing is checked.
        {R"(new mirel.utils.ProductManager().download(null, null, ["a.b"]))", Kind::Returned, "false"},
        {R"(new mirel.utils.ProductManager().doSelfUpgrade("linux"))", Kind::Returned, "false"},
    });
}

TEST(SupportClasses, CodeImportFollowsTheSandbox)
{
    struct Case {
        const char* url;
        const char* sandbox;
    };
    // The movie's URL picks the sandbox, so it must be in the options before the prober is made. A
    // file URL gives localWithFile and an http one remote; in both a new context allows code
    // import, and the JPEG context, a subclass, follows it.
    for (const Case& c : {Case {"file:///tmp/probe.qvx", "localWithFile"},
                          Case {"http://example.com/probe.qvx", "remote"}}) {
        SCOPED_TRACE(c.url);
        qorex::tvxprobe::PlayerProbe options;
        options.movieURL = c.url;
        qorex::tvxprobe::Prober prober {options};
        EXPECT_EQ(prober.evaluate("zolvo.system.Security.sandboxType").text, c.sandbox);
        EXPECT_EQ(prober.evaluate("new zolvo.system.LoaderContext().allowCodeImport").text, "true");
        EXPECT_EQ(prober.evaluate("new zolvo.system.LoaderContext().allowLoadBytesCodeExecution").text, "true");
        EXPECT_EQ(prober.evaluate("new zolvo.system.JPEGLoaderContext(0.5).allowCodeImport").text, "true");
    }
}

TEST(SupportClasses, WindowOptionsThroughTheScriptClass)
{
    // These are the defaults of untouched options, each read from a new object. The owner is null
    // until it is set.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"new zolvo.display.NativeWindowInitOptions().type", Kind::Returned, "normal"},
        {"new zolvo.display.NativeWindowInitOptions().renderMode", Kind::Returned, "auto"},
        {"new zolvo.display.NativeWindowInitOptions().minimizable", Kind::Returned, "true"},
        {"new zolvo.display.NativeWindowInitOptions().systemChrome", Kind::Returned, "standard"},
        {"new zolvo.display.NativeWindowInitOptions().transparent", Kind::Returned, "false"},
        {"new zolvo.display.NativeWindowInitOptions().owner", Kind::Returned, "null"},
    });
}

// The body of 'method'(value): a new NativeWindowInitOptions' 'property'
// once set to value.
std::string windowOptionBody(const std::string& method, const std::string& property)
{
    // Local 1 is the argument and local 2 the new options object, kept there so that the set and
    // the get reach the same one. The method name pasted in here must match a .method line and a
    // trait in kSupportProgram for the tests to call it by name.
    return ".body " + method + " max_stack=3 local_count=3 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n"
           "    pushscope\n"
           "    findpropstrict qname(package(\"zolvo.display\"), \"NativeWindowInitOptions\")\n"
           "    constructprop qname(package(\"zolvo.display\"), \"NativeWindowInitOptions\"), 0\n"
           "    setlocal2\n"
           "    getlocal2\n"
           "    getlocal1\n"
           "    setproperty \"" + property + "\"\n"
           "    getlocal2\n"
           "    getproperty \"" + property + "\"\n"
           "    returnvalue\n";
}

// download(caption, name, folders): a new ProductManager after the call.
// codeImportAfterSet() sets allowLoadBytesCodeExecution of a LoaderContext to
// true; makeSum() a function answering this.base + a + b; callWith(f, a, b)
// calls f(a, b); respond(f) a Responder of f; receiver() {base: 100};
// describe(v) zolvo.utils.describeType(v); windowType(v) and windowRenderMode(v) set the option on new window
// options and read it back.
const std::string kSupportProgram = std::string(R"(
.method download
    .param *
    .param *
    .param *
.method codeImportAfterSet
.method sum
    .param *
    .param *
.method makeSum
.method callWith
    .param *
    .param *
    .param *
.method respond
    .param *
.method receiver
.method describe
    .param *
.method windowType
    .param *
.method windowRenderMode
    .param *
.method windowOwner
    .param *
.method makeWindow
.method init
.body download max_stack=5 local_count=5 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("mirel.utils"), "ProductManager")
    constructprop qname(package("mirel.utils"), "ProductManager"), 0
    setlocal 4
    getlocal 4
    getlocal1
    getlocal2
    getlocal3
    callpropvoid "download", 3
    getlocal 4
    returnvalue
.body codeImportAfterSet max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.system"), "LoaderContext")
    constructprop qname(package("zolvo.system"), "LoaderContext"), 0
    setlocal1
    getlocal1
    pushtrue
    setproperty "allowLoadBytesCodeExecution"
    getlocal1
    getproperty "allowCodeImport"
    returnvalue
.body sum max_stack=3 local_count=3 init_scope_depth=1 max_scope_depth=1
    getlocal0
    getproperty "base"
    getlocal1
    add
    getlocal2
    add
    returnvalue
.body makeSum max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    newfunction sum
    returnvalue
.body callWith max_stack=4 local_count=4 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    pushnull
    getlocal2
    getlocal3
    call 2
    returnvalue
.body respond max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "Responder")
    getlocal1
    constructprop qname(package("zolvo.net"), "Responder"), 1
    returnvalue
.body receiver max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    pushstring "base"
    pushbyte 100
    newobject 1
    returnvalue
.body describe max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.utils"), "describeType")
    getlocal1
    callproperty qname(package("zolvo.utils"), "describeType"), 1
    returnvalue
)") + windowOptionBody("windowType", "type") + windowOptionBody("windowRenderMode", "renderMode") + windowOptionBody("windowOwner", "owner")
                 + makeWindowBody() + R"(.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid
.script init
    .trait method "download" download
    .trait method "codeImportAfterSet" codeImportAfterSet
    .trait method "makeSum" makeSum
    .trait method "callWith" callWith
    .trait method "respond" respond
    .trait method "receiver" receiver
    .trait method "describe" describe
    .trait method "windowType" windowType
    .trait method "windowOwner" windowOwner
    .trait method "makeWindow" makeWindow
    .trait method "windowRenderMode" windowRenderMode
)";

// Holds one player and the shortcuts the tests share. fixture is declared before bound because
// members are built in that order and bound is built on fixture; swapping them would hand over an
// object not yet made. They go away in reverse, bound first.
class SupportRun {
public:
    SupportRun() : bound(fixture) { }
    PlayerFixture fixture;
    BoundPlayer bound;

    Atom text(const char* s) { return bound.core()->strings().newStringUTF8(s)->toAtom(); }
    Atom array(std::initializer_list<const char*> items)
    {
        // The atoms are gathered first because newArray takes a pointer and a count. An empty list
        // passes a count of 0, which gives the empty folder array of the Z_9 case.
        std::vector<Atom> values;
        for (const char* item : items)
            values.push_back(text(item));
        return bound.toplevel()->newArray(values.data(), uint32_t(values.size()))->atom();
    }
    Atom property(Atom object, const char* name)
    {
        // Reads a public property by name, which is how the tests tell an error's class when its
        // id alone does not.
        return bound.toplevel()->getPublicProperty(object, bound.core()->strings().internConstantString(name));
    }
    // Turns a value into text through the core, so a number can be compared as text: the proxy's
    // sum is checked as the string 103.
    std::string asText(Atom value) { return utf8(bound.core()->atomToString(value)); }
};

TEST(SupportClasses, DownloadAsksForTheCheckedPath)
{
    SupportRun run;
    run.bound.enter([&] {
        // An assertion that fails here leaves only the lambda, not the test function, so whatever
        // depends on the loaded program has to stay inside enter.
        ASSERT_TRUE(run.bound.load(kSupportProgram, true));
        struct Case {
            Atom name;
            Atom folders;
            const char* path;
        };
        // The folders come first, joined by slashes, and the name last: a, b-1 and app make
        // a/b-1/app. Null and empty folder lists both leave the bare name. With a null name no
        // path is set at all, even though a folder is given.
        const Case cases[] = {
            {run.text("app"), run.array({"a", "b-1"}), "a/b-1/app"},
            {run.text("app"), kNullObjectAtom, "app"},
            {run.text("Z_9"), run.array({}), "Z_9"},
            {kNullObjectAtom, run.array({"a"}), "(null)"},
        };
        for (const Case& c : cases) {
            // The movie code returns the manager rather than the answer of download, so the path
            // can be read from the native object afterwards.
            Atom manager = run.bound.call("download", {kNullObjectAtom, c.name, c.folders});
            EXPECT_EQ(utf8(atomPointer<ProductManagerObject>(manager)->requestedPath()), c.path);
        }
        // A dot and a space are refused characters, while the letters, digits, hyphen and
        // underscore of the table above pass.
        for (const char* folder : {"a.b", "a b", ""}) {
            SCOPED_TRACE(folder);
            // The good folder ok stands first, so the check has to go on past it to reach the one
            // under test.
            Thrown thrown = run.bound.callRaising("download", {kNullObjectAtom, run.text("app"), run.array({"ok", folder})});
            // The empty folder passes: it has no character to refuse.
            if (*folder) {
                EXPECT_TRUE(thrown.raised);
                // The error carries no number, so id is 0 and the class is checked by its name
                // instead.
                EXPECT_EQ(thrown.id, 0);
                EXPECT_EQ(run.asText(run.property(thrown.exception->atom(), "name")), "ArgumentError");
            } else {
                EXPECT_FALSE(thrown.raised);
            }
        }
    });
}

TEST(SupportClasses, LoadBytesCodeExecutionIsCodeImport)
{
    SupportRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kSupportProgram, true));
        // The movie code writes allowLoadBytesCodeExecution and then reads allowCodeImport on the
        // same object, so the value read must reflect a write made under the other name.
        EXPECT_EQ(run.bound.call("codeImportAfterSet"), kTrueAtom);
    });
}

// The proxy copies the arguments in, calls the function on its receiver and
// answers what the output copy gives: null for a non-object output context.
TEST(SupportClasses, SandboxBridgeProxyPassesThroughTheCopies)
{
    SupportRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kSupportProgram, true));
        ClassClosure* cls = run.bound.toplevel()->playerClass(scriptblocks::player::classes::Security::id);
        ASSERT_NE(cls, nullptr);
        Namespace* ns = nullptr;
        // The method is found in the class's own bindings and invoked through its method env,
        // without movie code in between. The binding's kind is asserted before use because proxyOf
        // takes its index as a method index, which would be wrong for another kind of trait.
        Binding b = cls->traits()->getTraitsBindings()->findBindingByName(
            run.bound.core()->strings().internConstantString("createSandboxBridgeProxyFunction"), &ns);
        ASSERT_EQ(bindingKind(b), BindingKind::Method);
        Atom receiver = run.bound.call("receiver");
        Atom sum = run.bound.call("makeSum");
        Atom context = run.bound.global()->atom();
        auto proxyOf = [&](Atom input, Atom output) {
            // Slot 0 is the object the method is called on, here the class itself, and is not
            // counted: 4 stands for the function, its receiver and the two contexts.
            Atom argv[5] = {cls->atom(), sum, receiver, input, output};
            return cls->vtable()->methodEnv(bindingIndex(b))->invoke(4, argv);
        };
        Atom one = run.bound.core()->doubleToAtom(1);
        Atom two = run.bound.core()->doubleToAtom(2);
        // callWith passes null as this, so the 100 can only come from the receiver given to the
        // proxy: 100 + 1 + 2 is 103.
        EXPECT_EQ(run.asText(run.bound.call("callWith", {proxyOf(context, context), one, two})), "103");
        // No error is raised for this; the caller cannot tell it from a function that answered
        // null.
        EXPECT_EQ(run.bound.call("callWith", {proxyOf(context, kUndefinedAtom), one, two}), kNullObjectAtom);
        // Without an input context no arguments reach the function, which
        // needs its two (ArgumentError 1063).
        Thrown missing = run.bound.callRaising("callWith", {proxyOf(kNullObjectAtom, context), one, two});
        EXPECT_EQ(missing.id, 1063);
        // Making the proxy and calling it share one lambda, so the null function may be refused at
        // either step and the test still sees 1009.
        Thrown thrown = run.bound.raisedBy([&] {
            Atom argv[5] = {cls->atom(), kNullObjectAtom, receiver, context, context};
            Atom proxy = cls->vtable()->methodEnv(bindingIndex(b))->invoke(4, argv);
            run.bound.call("callWith", {proxy, one, two});
        });
        EXPECT_EQ(thrown.id, 1009);
    });
}

TEST(SupportClasses, DescribeTypeCarriesTheRegisteredAlias)
{
    SupportRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kSupportProgram, true));
        PlayerToplevel* top = run.bound.toplevel();
        ClassClosure* point = top->playerClass(scriptblocks::player::classes::Point::id);
        ClassClosure* rectangle = top->playerClass(scriptblocks::player::classes::Rectangle::id);
        // Only Point gets an alias here. Rectangle is the control: without it, an alias attribute
        // written for every class would pass.
        top->registerClassAlias(run.bound.core()->strings().newStringUTF8("pt"), point);
        std::string aliased = run.asText(run.bound.call("describe", {point->atom()}));
        EXPECT_NE(aliased.find(R"(name="zolvo.geom::Point")"), std::string::npos) << aliased;
        EXPECT_NE(aliased.find(R"(alias="pt")"), std::string::npos) << aliased;
        std::string plain = run.asText(run.bound.call("describe", {rectangle->atom()}));
        EXPECT_NE(plain.find(R"(name="zolvo.geom::Rectangle")"), std::string::npos) << plain;
        EXPECT_EQ(plain.find("alias="), std::string::npos) << plain;
    });
}

TEST(SupportClasses, QualifiedClassNames)
{
    // A double colon stands between package and class, and a class without a package, such as int
    // or Object, has a bare name.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.utils.getQualifiedClassName(1)", Kind::Returned, "int"},
        {"zolvo.utils.getQualifiedClassName(new zolvo.geom.Point())", Kind::Returned, "zolvo.geom::Point"},
        {"zolvo.utils.getQualifiedSuperclassName(new zolvo.system.JPEGLoaderContext())", Kind::Returned,
         "zolvo.system::LoaderContext"},
        {"zolvo.utils.getQualifiedSuperclassName(new zolvo.geom.Point())", Kind::Returned, "Object"},
    });
}

// The owner reads back as it was set; anything but a window is refused.
TEST(SupportClasses, WindowOptionsKeepTheirOwner)
{
    SupportRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kSupportProgram, true));
        Atom window = run.bound.call("makeWindow");
        // windowOwner makes new options on each call, so the null case below starts from a fresh
        // object and does not clear the window set here. The comparison is by atom, so the same
        // window must come back and not a copy.
        Atom kept = run.bound.call("windowOwner", {window});
        EXPECT_EQ(kept, window);
        EXPECT_EQ(run.bound.call("windowOwner", {kNullObjectAtom}), kNullObjectAtom);
        // Not a window: the setter's coercion refuses it.
        Thrown thrown = run.bound.callRaising("windowOwner", {run.text("w")});
        EXPECT_EQ(thrown.id, 1034);
    });
}

// Names are compared exactly; a refused name leaves the option as it was.
TEST(SupportClasses, WindowOptionNamesReadBackOrRaise2004)
{
    SupportRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kSupportProgram, true));
        struct Case {
            const char* function;
            const char* value;   // null: the null string
            const char* readBack;   // null: ArgumentError 2004
        };
        // The text read back need not be the text set: modal comes back as lightweight. Normal and
        // GPU differ from accepted names only in their capitals.
        const Case cases[] = {
            {"windowType", "modal", "lightweight"},
            {"windowType", "utility", "utility"},
            {"windowType", "Normal", nullptr},
            {"windowType", nullptr, nullptr},
            {"windowRenderMode", "gpu", "gpu"},
            {"windowRenderMode", "direct", "direct"},
            {"windowRenderMode", "GPU", nullptr},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.function) + " " + (c.value ? c.value : "null"));
            // A null pointer is passed as the script's null; the setter refuses it with the same
            // 2004 as an unknown name.
            Atom value = c.value ? run.text(c.value) : kNullObjectAtom;
            if (c.readBack) {
                EXPECT_EQ(run.asText(run.bound.call(c.function, {value})), c.readBack);
                continue;
            }
            Thrown thrown = run.bound.callRaising(c.function, {value});
            EXPECT_EQ(thrown.id, 2004);
            EXPECT_EQ(run.asText(run.property(thrown.exception->atom(), "name")), "ArgumentError");
        }
    });
}

// A telemetry sink that records the labels of the spans begun.
class SpanRecorder final : public qorex::Telemetry {
public:
    bool isActive() const override { return true; }
    // Text events are dropped; only the spans are compared.
    void writeText(const char*, const char*, int32_t) override { }
    // Copies the label into a string, so the record does not depend on how long the caller's
    // pointer stays valid.
    void beginSpan(const char* label) override { spans.push_back(label); }
    std::vector<std::string> spans;
};

// boom(v) throws v; makeBoom() a function of boom; makeEcho() a function
// answering its argument; respondTo(r, s) a Responder of r and s.
const std::string kResponderProgram = R"(
.method boom
    .param *
.method echo
    .param *
.method makeBoom
.method makeEcho
.method respondTo
    .param *
    .param *
.method init
.body boom max_stack=1 local_count=2 init_scope_depth=1 max_scope_depth=1
    getlocal1
    throw
.body echo max_stack=1 local_count=2 init_scope_depth=1 max_scope_depth=1
    getlocal1
    returnvalue
.body makeBoom max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    newfunction boom
    returnvalue
.body makeEcho max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    newfunction echo
    returnvalue
.body respondTo max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "Responder")
    getlocal1
    getlocal2
    constructprop qname(package("zolvo.net"), "Responder"), 2
    returnvalue
.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid
.script init
    .trait method "makeBoom" makeBoom
    .trait method "makeEcho" makeEcho
    .trait method "respondTo" respondTo
)";

// invoke: a throwing result function answers false and is reported once as
// uncaught; a null status function calls nothing; a function that returns
// answers true; every call has its span.
TEST(SupportClasses, ResponderInvokeReportsErrorsAsUncaughtAndRecordsItsSpan)
{
    SupportRun run;
    SpanRecorder telemetry;
    int uncaught = 0;
    // Counts the errors that nobody catches. The count must go up by one for the throwing call and
    // stay there for the next two.
    run.bound.core()->setUncaughtObserver([&](qorex::Exception*) { ++uncaught; });
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kResponderProgram, true));
        Atom boom = run.bound.call("makeBoom");
        Atom echo = run.bound.call("makeEcho");
        auto* throwing = atomPointer<ResponderObject>(run.bound.call("respondTo", {boom, kNullObjectAtom}));
        EXPECT_NE(throwing->creatorContext(), nullptr);
        // Attached after the first responder is made. The respondTo call further down does run
        // under telemetry and must add no span, since the list at the end has room only for the
        // three invoke calls.
        run.bound.core()->setTelemetry(&telemetry);
        // The error does not travel out of invoke, so the false answer and the observer's count
        // are how it shows.
        EXPECT_FALSE(ResponderObject::invoke(throwing, throwing->result(), run.text("answer")));
        EXPECT_EQ(uncaught, 1);
        // respondTo was given null as its second function, so status() is null. False therefore
        // covers both a call that threw and no call at all; the unchanged count tells them apart.
        EXPECT_FALSE(ResponderObject::invoke(throwing, throwing->status(), run.text("status")));
        EXPECT_EQ(uncaught, 1);
        auto* plain = atomPointer<ResponderObject>(run.bound.call("respondTo", {echo, kNullObjectAtom}));
        EXPECT_TRUE(ResponderObject::invoke(plain, plain->result(), run.text("answer")));
        EXPECT_EQ(uncaught, 1);
        // telemetry is declared after run and so is destroyed before it; the core has to let go of
        // the pointer first. The assertion that could leave early stands before the sink is
        // attached.
        run.bound.core()->setTelemetry(nullptr);
        // Three entries for three invoke calls, the one with the null function included.
        EXPECT_EQ(telemetry.spans, (std::vector<std::string> {".as.respondercall", ".as.respondercall", ".as.respondercall"}));
    });
}

TEST(SupportClasses, ResponderKeepsItsCallbacksAndDomain)
{
    SupportRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kSupportProgram, true));
        Atom sum = run.bound.call("makeSum");
        // respond passes one argument only, so the status function is left out and reads as null.
        auto* responder = atomPointer<ResponderObject>(run.bound.call("respond", {sum}));
        // Compared as atoms, so it must be the same function object that movie code passed in.
        EXPECT_EQ(responder->result()->atom(), sum);
        EXPECT_EQ(responder->status(), nullptr);
        // The test supplies no domain itself, so construction from movie code has to set it.
        EXPECT_NE(responder->domainEnv(), nullptr);
    });
}

} // namespace
} // namespace coreplayer::test
