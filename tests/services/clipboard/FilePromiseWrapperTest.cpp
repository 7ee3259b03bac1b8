// FilePromiseWrapper over a script promise (an assembled class that
// implements IFilePromise and counts its closes and reported errors): what
// it forwards, and the listeners it puts on the stream of an asynchronous
// promise from open until close.

#include "tests/services/clipboard/ClipboardScript.h"
#include "tests/vm/support/PlainInitializers.h"
#include "vm/core/errors/Exception.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using namespace qorex;

// promise(async, stream) a Promise; wrap(p) a FilePromiseWrapper over it;
// urlStream() and bytes() an event-dispatching stream and one that is not;
// errorEvent() an ErrorEvent.
const std::string kPromiseProgram = std::string(R"(
.method cinit
.method iinit
.method relativePath
    .returns "String"
.method isAsync
    .returns "Boolean"
.method open
    .returns qname(package("zolvo.utils"), "IDataInput")
.method close
    .returns "void"
.method reportError
    .param qname(package("zolvo.events"), "ErrorEvent")
    .returns "void"
.method promise
    .param *
    .param *
.method wrap
    .param *
.method urlStream
.method bytes
.method errorEvent
.method get
    .param *
    .param *
)") + lateCallMethod(0) + lateCallMethod(1) + R"(.method init

.class Promise
    .name "Promise"
    .super "Object"
    .interface qname(package("zolvo.desktop"), "IFilePromise")
    .flags sealed
    .iinit iinit
    .cinit cinit
    .trait slot "async" type="Boolean"
    .trait slot "stream"
    .trait slot "closes" type="int"
    .trait slot "errors" type="int"
    .trait getter "relativePath" relativePath
    .trait getter "isAsync" isAsync
    .trait method "open" open
    .trait method "close" close
    .trait method "reportError" reportError

)" + qorex::test::kPlainClassInitializers + R"(.body relativePath max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    pushstring "files/p.txt"
    returnvalue
.body isAsync max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    getlocal0
    getproperty "async"
    returnvalue
.body open max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    getlocal0
    getproperty "stream"
    returnvalue
.body close max_stack=3 local_count=1 init_scope_depth=3 max_scope_depth=4
    getlocal0
    getlocal0
    getproperty "closes"
    increment
    setproperty "closes"
    returnvoid
.body reportError max_stack=3 local_count=2 init_scope_depth=3 max_scope_depth=4
    getlocal0
    getlocal0
    getproperty "errors"
    increment
    setproperty "errors"
    returnvoid
.body promise max_stack=3 local_count=4 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict "Promise"
    constructprop "Promise", 0
    setlocal3
    getlocal3
    getlocal1
    setproperty "async"
    getlocal3
    getlocal2
    setproperty "stream"
    getlocal3
    returnvalue
.body wrap max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(internal("zolvo.desktop"), "FilePromiseWrapper")
    getlocal1
    constructprop qname(internal("zolvo.desktop"), "FilePromiseWrapper"), 1
    returnvalue
.body urlStream max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "URLStream")
    constructprop qname(package("zolvo.net"), "URLStream"), 0
    returnvalue
.body bytes max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.utils"), "ByteArray")
    constructprop qname(package("zolvo.utils"), "ByteArray"), 0
    returnvalue
.body errorEvent max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.events"), "ErrorEvent")
    pushstring "error"
    constructprop qname(package("zolvo.events"), "ErrorEvent"), 1
    returnvalue
)" + lateGetBody() + lateCallBody(0) + lateCallBody(1) + qorex::test::objectClassScriptInit("Promise") + R"(
.script init
    .trait method "promise" promise
    .trait method "wrap" wrap
    .trait method "urlStream" urlStream
    .trait method "bytes" bytes
    .trait method "errorEvent" errorEvent
    .trait method "get" get
    .trait method "call0" call0
    .trait method "call1" call1
    .trait class "Promise" Promise
)";

constexpr const char* kListenedTypes[] = {"open",     "close",         "complete",   "progress",          "socketData",
                                          "ioError", "securityError", "httpStatus", "httpResponseStatus"};

struct PromiseRun : ClipboardRun {
    using ClipboardRun::ClipboardRun;
    Atom get(Atom object, const char* name) { return bound.call("get", {object, text(name)}); }
    // The listened types of kListenedTypes that 'stream' has listeners for, and "init" too if it has.
    std::string listened(Atom stream)
    {
        std::string out;
        for (const char* type : kListenedTypes)
            if (bound.call("call1", {stream, text("hasEventListener"), text(type)}) == kTrueAtom)
                out += std::string(out.empty() ? "" : ",") + type;
        if (bound.call("call1", {stream, text("hasEventListener"), text("init")}) == kTrueAtom)
            out += ",init";
        return out;
    }
    int closes(Atom promise) { return int(bound.core()->atomToInt32(get(promise, "closes"))); }
};

const std::string kAllListened = "open,close,complete,progress,socketData,ioError,securityError,httpStatus,httpResponseStatus";

TEST(FilePromiseWrapper, ASynchronousPromiseGetsNoListenersAndItsMembersAreForwarded)
{
    PlayerFixture fixture;
    PromiseRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kPromiseProgram, true));
        Atom stream = run.bound.call("urlStream");
        Atom promise = run.bound.call("promise", {kFalseAtom, stream});
        Atom wrapper = run.bound.call("wrap", {promise});
        EXPECT_EQ(run.get(wrapper, "filePromise"), promise);
        EXPECT_EQ(run.asText(run.bound.call("call0", {wrapper, run.text("relativePath")})), "files/p.txt");
        EXPECT_EQ(run.bound.call("call0", {wrapper, run.text("isAsync")}), kFalseAtom);
        EXPECT_EQ(run.bound.call("call0", {wrapper, run.text("open")}), stream);
        EXPECT_EQ(run.listened(stream), "");
        run.bound.call("call0", {wrapper, run.text("close")});
        EXPECT_EQ(run.closes(promise), 1);
        run.bound.call("call1", {wrapper, run.text("reportError"), run.bound.call("errorEvent")});
        EXPECT_EQ(run.bound.core()->atomToInt32(run.get(promise, "errors")), 1);
        // A stream that dispatches no events is fine when nothing listens.
        Atom plain = run.bound.call("promise", {kFalseAtom, run.bound.call("bytes")});
        Atom plainWrapper = run.bound.call("wrap", {plain});
        EXPECT_FALSE(run.bound.raisedBy([&] { run.bound.call("call0", {plainWrapper, run.text("open")}); }).raised);
    });
}

TEST(FilePromiseWrapper, AnAsynchronousPromiseListensToItsStreamFromOpenUntilClose)
{
    PlayerFixture fixture;
    PromiseRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kPromiseProgram, true));
        Atom stream = run.bound.call("urlStream");
        Atom promise = run.bound.call("promise", {kTrueAtom, stream});
        Atom wrapper = run.bound.call("wrap", {promise});
        EXPECT_EQ(run.listened(stream), "");
        EXPECT_EQ(run.bound.call("call0", {wrapper, run.text("open")}), stream);
        EXPECT_EQ(run.listened(stream), kAllListened);
        run.bound.call("call0", {wrapper, run.text("close")});
        EXPECT_EQ(run.listened(stream), "");
        EXPECT_EQ(run.closes(promise), 1);

        // Closed without an open: nothing to remove, the promise still closed.
        Atom unopened = run.bound.call("promise", {kTrueAtom, run.bound.call("urlStream")});
        Atom unopenedWrapper = run.bound.call("wrap", {unopened});
        EXPECT_FALSE(run.bound.raisedBy([&] { run.bound.call("call0", {unopenedWrapper, run.text("close")}); }).raised);
        EXPECT_EQ(run.closes(unopened), 1);

        // An asynchronous stream must dispatch events: the cast refuses a ByteArray.
        Atom bytes = run.bound.call("promise", {kTrueAtom, run.bound.call("bytes")});
        Atom bytesWrapper = run.bound.call("wrap", {bytes});
        Thrown raised = run.bound.raisedBy([&] { run.bound.call("call0", {bytesWrapper, run.text("open")}); });
        EXPECT_TRUE(raised.raised);
        EXPECT_EQ(raised.id, 1034);
        // Its close finds no dispatcher to unlisten and still closes.
        EXPECT_FALSE(run.bound.raisedBy([&] { run.bound.call("call0", {bytesWrapper, run.text("close")}); }).raised);
        EXPECT_EQ(run.closes(bytes), 1);
    });
}

} // namespace
} // namespace coreplayer::test
