// FilePromiseWrapper over a script promise (an assembled class that
// implements IFilePromise and counts its closes and reported errors): what
// it forwards, and the listeners it puts on the stream of an asynchronous
// promise from open until close.

#include "gc/roots/GCRoot.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "scriptblocks/player/ids/FilePromiseWrapperIds.h"
#include "services/clipboard/ClipboardObject.h"
#include "services/clipboard/FilePromiseWrapperObject.h"
#include "tests/services/clipboard/ClipboardScript.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "tests/vm/support/PlainInitializers.h"
#include "vm/core/errors/Exception.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using namespace qorex;

// promise(async, stream) a Promise with the relative path "files/p.txt";
// wrap(p) a FilePromiseWrapper over it; urlStream() and bytes() an
// event-dispatching stream and one that is not; errorEvent() an ErrorEvent;
// make() a private Clipboard.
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
.method set
    .param *
    .param *
    .param *
.method make
)") + lateCallMethod(0) + lateCallMethod(1) + lateCallMethod(2) + R"(.method init

.class Promise
    .name "Promise"
    .super "Object"
    .interface qname(package("zolvo.desktop"), "IFilePromise")
    .flags sealed
    .iinit iinit
    .cinit cinit
    .trait slot "async" type="Boolean"
    .trait slot "stream"
    .trait slot "path"
    .trait slot "closes" type="int"
    .trait slot "errors" type="int"
    .trait getter "relativePath" relativePath
    .trait getter "isAsync" isAsync
    .trait method "open" open
    .trait method "close" close
    .trait method "reportError" reportError

)" + qorex::test::kPlainClassInitializers + R"(.body relativePath max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    getlocal0
    getproperty "path"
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
    pushstring "files/p.txt"
    setproperty "path"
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
.body make max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.desktop"), "Clipboard")
    constructprop qname(package("zolvo.desktop"), "Clipboard"), 0
    returnvalue
)" + lateGetBody() + lateSetBody("set") + lateCallBody(0) + lateCallBody(1) + lateCallBody(2) + qorex::test::objectClassScriptInit("Promise") + R"(
.script init
    .trait method "promise" promise
    .trait method "wrap" wrap
    .trait method "urlStream" urlStream
    .trait method "bytes" bytes
    .trait method "errorEvent" errorEvent
    .trait method "get" get
    .trait method "set" set
    .trait method "make" make
    .trait method "call2" call2
    .trait method "call0" call0
    .trait method "call1" call1
    .trait class "Promise" Promise
)";

// The order of this table is itself checked: the logging test expects listeners to be added and
// removed in just this sequence, and listened() joins its names in it. A type added here must also
// go into kAllListened at the same place.
constexpr const char* kListenedTypes[] = {"open",     "close",         "complete",   "progress",          "socketData",
                                          "ioError", "securityError", "httpStatus", "httpResponseStatus"};

// Adds to ClipboardRun what the promise tests ask of script objects. The helpers call the script
// functions get and call1, so a program defining both, such as kPromiseProgram, has to be loaded
// before they are used.
struct PromiseRun : ClipboardRun {
    using ClipboardRun::ClipboardRun;
    // The property name is passed as a run-time string to the script function get, so one helper
    // serves for the wrapper's filePromise, the promise's counters and an error's message alike.
    Atom get(Atom object, const char* name) { return bound.call("get", {object, text(name)}); }
    // The listened types of kListenedTypes that 'stream' has listeners for, and "init" too if it has.
    std::string listened(Atom stream)
    {
        // Names are joined by commas in table order, with no comma in front of the first: a stream
        // with listeners for open and complete only gives "open,complete", and one with none gives
        // the empty string.
        std::string out;
        for (const char* type : kListenedTypes)
            if (bound.call("call1", {stream, text("hasEventListener"), text(type)}) == kTrueAtom)
                out += std::string(out.empty() ? "" : ",") + type;
        // The wrapper is not expected to listen to "init", so it is kept out of the table and
        // tested apart. Its text starts with a comma even when nothing precedes it, giving ",init"
        // for a stream with that listener alone; either way the result then equals neither "" nor
        // kAllListened, and the comparing test fails.
        if (bound.call("call1", {stream, text("hasEventListener"), text("init")}) == kTrueAtom)
            out += ",init";
        return out;
    }
    // Reads the counter in the promise itself, which its script close method raises by one per
    // call. The slot is typed int and so starts at 0; a value of 1 means the wrapper passed on
    // exactly one close.
    int closes(Atom promise) { return int(bound.core()->atomToInt32(get(promise, "closes"))); }
};

// What listened() returns when all nine table types, and not "init", have a listener. It is
// written out by hand, so it must follow kListenedTypes in both content and order.
const std::string kAllListened = "open,close,complete,progress,socketData,ioError,securityError,httpStatus,httpResponseStatus";

// With isAsync false the wrapper only passes calls through. Each member is called on the wrapper,
// and the effect is then looked for in its return value or in the promise's own counters.
TEST(FilePromiseWrapper, ASynchronousPromiseGetsNoListenersAndItsMembersAreForwarded)
{
    PlayerFixture fixture;
    PromiseRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kPromiseProgram, true));
        // The stream is a URLStream, which can take listeners, so an empty result from listened()
        // below comes from the wrapper adding none and not from a stream unable to hold them.
        Atom stream = run.bound.call("urlStream");
        Atom promise = run.bound.call("promise", {kFalseAtom, stream});
        Atom wrapper = run.bound.call("wrap", {promise});
        // Atoms are compared, so this asks for the very same promise object, not for one with
        // equal contents.
        EXPECT_EQ(run.get(wrapper, "filePromise"), promise);
        EXPECT_EQ(run.asText(run.bound.call("call0", {wrapper, run.text("relativePath")})), "files/p.txt");
        EXPECT_EQ(run.bound.call("call0", {wrapper, run.text("isAsync")}), kFalseAtom);
        // open has to hand back the promise's own stream, again by identity; a proxy or a copy
        // would fail here.
        EXPECT_EQ(run.bound.call("call0", {wrapper, run.text("open")}), stream);
        // Checked after open and before close, the only span in which an asynchronous promise
        // would have listeners on its stream.
        EXPECT_EQ(run.listened(stream), "");
        run.bound.call("call0", {wrapper, run.text("close")});
        EXPECT_EQ(run.closes(promise), 1);
        // The script reportError ignores the event's contents and just counts, so this shows that
        // the call arrives once, not what was passed with it. A real ErrorEvent is needed because
        // the parameter is typed.
        run.bound.call("call1", {wrapper, run.text("reportError"), run.bound.call("errorEvent")});
        EXPECT_EQ(run.bound.core()->atomToInt32(run.get(promise, "errors")), 1);
        // A stream that dispatches no events is fine when nothing listens.
        Atom plain = run.bound.call("promise", {kFalseAtom, run.bound.call("bytes")});
        Atom plainWrapper = run.bound.call("wrap", {plain});
        // A ByteArray stands in for the stream that cannot dispatch events. The same stream under
        // an asynchronous promise makes open raise, as the next test shows, so the cast must
        // depend on isAsync.
        EXPECT_FALSE(run.bound.raisedBy([&] { run.bound.call("call0", {plainWrapper, run.text("open")}); }).raised);
    });
}

// Three asynchronous promises are taken through open and close: a normal one, one that is closed
// without being opened, and one whose stream cannot take listeners. In each case close must still
// reach the promise exactly once.
TEST(FilePromiseWrapper, AnAsynchronousPromiseListensToItsStreamFromOpenUntilClose)
{
    PlayerFixture fixture;
    PromiseRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kPromiseProgram, true));
        Atom stream = run.bound.call("urlStream");
        Atom promise = run.bound.call("promise", {kTrueAtom, stream});
        Atom wrapper = run.bound.call("wrap", {promise});
        // Wrapping alone must leave the stream untouched; the listeners belong to open, which is
        // why the same question is asked before and after it.
        EXPECT_EQ(run.listened(stream), "");
        EXPECT_EQ(run.bound.call("call0", {wrapper, run.text("open")}), stream);
        EXPECT_EQ(run.listened(stream), kAllListened);
        // One close has two effects to check: the stream loses all its listeners, and the
        // promise's own close runs.
        run.bound.call("call0", {wrapper, run.text("close")});
        EXPECT_EQ(run.listened(stream), "");
        EXPECT_EQ(run.closes(promise), 1);

        // Closed without an open: nothing to remove, the promise still closed.
        Atom unopened = run.bound.call("promise", {kTrueAtom, run.bound.call("urlStream")});
        Atom unopenedWrapper = run.bound.call("wrap", {unopened});
        // The stream of this promise was never asked for, so the wrapper has nothing to take
        // listeners off. close must accept that state without raising.
        EXPECT_FALSE(run.bound.raisedBy([&] { run.bound.call("call0", {unopenedWrapper, run.text("close")}); }).raised);
        EXPECT_EQ(run.closes(unopened), 1);

        // An asynchronous stream must dispatch events: the cast refuses a ByteArray.
        Atom bytes = run.bound.call("promise", {kTrueAtom, run.bound.call("bytes")});
        Atom bytesWrapper = run.bound.call("wrap", {bytes});
        // raisedBy catches what the call raises and returns it, so the test goes on and can call
        // close on the same wrapper after its open has failed.
        Thrown raised = run.bound.raisedBy([&] { run.bound.call("call0", {bytesWrapper, run.text("open")}); });
        EXPECT_TRUE(raised.raised);
        EXPECT_EQ(raised.id, 1034);
        // Its close finds no dispatcher to unlisten and still closes.
        EXPECT_FALSE(run.bound.raisedBy([&] { run.bound.call("call0", {bytesWrapper, run.text("close")}); }).raised);
        // The failed open must not keep the promise from being closed: the counter goes from 0 to
        // 1 here too.
        EXPECT_EQ(run.closes(bytes), 1);
    });
}

// A URLStream that logs, in the global "calls", each addEventListener as
// "add TYPE CAPTURE PRIORITY WEAK" and each removeEventListener as
// "remove TYPE CAPTURE", then does it; stream() makes one.
const std::string kLoggedStreamProgram = R"(
.method cinit
.method iinit
.method addListener
    .param "String"
    .param "Function"
    .param "Boolean" = false
    .param "int" = int(0)
    .param "Boolean" = false
    .returns "void"
.method removeListener
    .param "String"
    .param "Function"
    .param "Boolean" = false
    .returns "void"
.method stream
.method init
.class LoggedStream
    .name "LoggedStream"
    .super qname(package("zolvo.net"), "URLStream")
    .flags sealed
    .iinit iinit
    .cinit cinit
    .trait method "addEventListener" addListener override
    .trait method "removeEventListener" removeListener override
.body cinit max_stack=1 local_count=1 init_scope_depth=4 max_scope_depth=5
    returnvoid
.body iinit max_stack=1 local_count=1 init_scope_depth=5 max_scope_depth=6
    getlocal0
    constructsuper 0
    returnvoid
.body addListener max_stack=8 local_count=6 init_scope_depth=5 max_scope_depth=6
    getlex "calls"
    pushstring "add "
    getlocal1
    add
    pushstring " "
    add
    getlocal3
    add
    pushstring " "
    add
    getlocal 4
    add
    pushstring " "
    add
    getlocal 5
    add
    callpropvoid "push", 1
    getlocal0
    getlocal1
    getlocal2
    getlocal3
    getlocal 4
    getlocal 5
    callsupervoid "addEventListener", 5
    returnvoid
.body removeListener max_stack=6 local_count=4 init_scope_depth=5 max_scope_depth=6
    getlex "calls"
    pushstring "remove "
    getlocal1
    add
    pushstring " "
    add
    getlocal3
    add
    callpropvoid "push", 1
    getlocal0
    getlocal1
    getlocal2
    getlocal3
    callsupervoid "removeEventListener", 3
    returnvoid
.body stream max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict "LoggedStream"
    constructprop "LoggedStream", 0
    returnvalue
.body init max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=5
    getlocal0
    pushscope
    findproperty "calls"
    newarray 0
    setproperty "calls"
    getscopeobject 0
    getlex "Object"
    pushscope
    getlex qname(package("zolvo.events"), "EventDispatcher")
    pushscope
    getlex qname(package("zolvo.net"), "URLStream")
    pushscope
    getlex qname(package("zolvo.net"), "URLStream")
    newclass LoggedStream
    popscope
    popscope
    popscope
    initproperty "LoggedStream"
    returnvoid
.script init
    .trait slot "calls"
    .trait method "stream" stream
    .trait class "LoggedStream" LoggedStream
)";

// The nine listeners go on in their order, without capture, at priority 0
// and strongly held, and come off in the same order at close.
TEST(FilePromiseWrapper, AnAsynchronousPromisesListenersGoOnInOrderAndComeOffAtClose)
{
    PlayerFixture fixture;
    PromiseRun run(fixture);
    run.bound.enter([&] {
        // Both programs are loaded into the same player. This one defines the stream class and its
        // log; kPromiseProgram, loaded after it, supplies promise, wrap and the call helpers.
        ASSERT_TRUE(run.bound.load(kLoggedStreamProgram, true));
        // The first program's global object has to be saved before the second load, since bound
        // then works with the newer program. It is the way back to the stream function and to the
        // "calls" log.
        Atom streams = run.bound.global()->atom();
        ASSERT_TRUE(run.bound.load(kPromiseProgram, true));
        // call0 is the second program's function, but its target is the first program's global
        // object, so the stream made is a LoggedStream whose overrides write to that object's log.
        Atom stream = run.bound.call("call0", {streams, run.text("stream")});
        Atom wrapper = run.bound.call("wrap", {run.bound.call("promise", {kTrueAtom, stream})});
        run.bound.call("call0", {wrapper, run.text("open")});
        run.bound.call("call0", {wrapper, run.text("close")});
        // The expected log has eighteen entries, nine additions followed by nine removals. For
        // "open" they are "add open false 0 false" (capture, priority, weak) and "remove open
        // false" (capture).
        std::vector<std::string> expected;
        for (const char* type : kListenedTypes)
            expected.push_back(std::string("add ") + type + " false 0 false");
        for (const char* type : kListenedTypes)
            expected.push_back(std::string("remove ") + type + " false");
        // The log is a script array that the overrides push to, so its index order is the order of
        // the calls.
        OxmObject* calls = atomPointer<OxmObject>(run.get(streams, "calls"));
        std::vector<std::string> logged;
        for (uint32_t i = 0; i < calls->getLengthProperty(); ++i)
            logged.push_back(run.asText(calls->getUintProperty(i)));
        // Comparing the whole vector catches a wrong order, a missing type, a listener added twice
        // and an argument other than the expected ones, all at once.
        EXPECT_EQ(logged, expected);
        // The overrides pass each call on to URLStream after logging it, so the stream's real
        // listener state can be checked as well as the log.
        EXPECT_EQ(run.listened(stream), "");
    });
}

// A wrapper keeps the code context of the script that made it; one made
// while no script runs has none.
TEST(FilePromiseWrapper, KeepsTheCodeContextOfTheScriptThatMadeIt)
{
    PlayerFixture fixture;
    PromiseRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kPromiseProgram, true));
        Atom promise = run.bound.call("promise", {kFalseAtom, run.bound.call("bytes")});
        // This wrapper is constructed by the script function wrap, so script code of the loaded
        // program is running when the wrapper is made.
        auto* made = atomPointer<FilePromiseWrapperObject>(run.bound.call("wrap", {promise}));
        ASSERT_NE(made->creatorContext(), nullptr);
        // The context's movie is compared by address with the one this run loaded, which ties the
        // wrapper to that script's movie and not merely to some context.
        EXPECT_EQ(made->creatorContext()->movie(), &run.bound.movie());
        ClassClosure* wrapperClass = run.bound.toplevel()->playerClass(qorex::scriptblocks::player::classes::FilePromiseWrapper::id);
        // The first slot is the receiver, here the class itself, and the arguments follow it. The
        // count given to construct leaves the receiver out, hence 1 for an array of two.
        Atom argv[2] = {wrapperClass->atom(), promise};
        auto* native = atomPointer<FilePromiseWrapperObject>(wrapperClass->construct(1, argv));
        // Called straight from C++, with no script function on the way, the constructor finds no
        // code context to keep. Code that uses creatorContext() must therefore be ready for null.
        EXPECT_EQ(native->creatorContext(), nullptr);
        // A missing context does not affect the wrapping: the promise is still held and readable.
        EXPECT_EQ(run.get(native->atom(), "filePromise"), promise);
    });
}

// A platform clipboard that takes file promises: it keeps the last list
// of wrappers it was given.
class PromisePlatform final : public PlatformClipboard {
public:
    // The root is given the address and size of m_list, so the collector sees whatever list the
    // field holds at the time, also after it is reassigned. Without it, this plain C++ object's
    // pointer would not keep the list alive once script lets go of it.
    explicit PromisePlatform(KKgc::GC* gc) : m_root(gc, &m_list, sizeof m_list) { }
    bool supportsFilePromise() const override { return true; }
    // Null until a list has been put. The stored list is returned as it is, wrappers included;
    // turning them back into promises is left to the clipboard.
    OxmObject* getFilePromiseList() override { return m_list; }
    // Keeps the pointer and copies nothing, so a test can tell by comparing pointers whether a
    // later setData replaced the list.
    void putFilePromiseList(OxmObject* list) override { m_list = list; }
    OxmObject* list() const { return m_list; }
    // Plants a list directly, past the clipboard's checks and wrapping, to give the platform
    // contents that setData would not have produced.
    void setList(OxmObject* list) { m_list = list; }

private:
    // Declared before m_root on purpose or not, the order matters: members are destroyed in
    // reverse, so the root is gone before the field it points to.
    OxmObject* m_list = nullptr;
    KKgc::GCRoot m_root;
};

// Follows a list of promises through setData to the platform and back through getData, then checks
// that bad lists are refused before the platform sees them and that a foreign list is reported on
// reading.
TEST(FilePromiseList, APlatformThatTakesPromisesGetsThemWrappedAndGivesThemBack)
{
    PlayerFixture fixture;
    PromiseRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kPromiseProgram, true));
        const Atom format = run.text("qri:file promise list");
        // This platform's clipboard takes no promises.
        Atom plain = run.bound.call("make");
        Atom one = run.bound.call("promise", {kFalseAtom, run.bound.call("bytes")});
        // Without platform support the list is turned down by a false result, not by an error,
        // although its one element is a valid promise.
        EXPECT_EQ(run.call(plain, "setData", {format, run.bound.toplevel()->newArray(&one, 1)->atom()}), kFalseAtom);

        Atom clipboard = run.bound.call("make");
        auto owned = std::make_unique<PromisePlatform>(run.bound.player()->gc());
        // The raw pointer is taken before the move, which leaves owned empty. From then on the
        // clipboard owns the platform object, and the pointer is good only as long as the
        // clipboard keeps it.
        PromisePlatform* platform = owned.get();
        atomPointer<ClipboardObject>(clipboard)->setPlatformClipboard(std::move(owned));
        // The script property now answers with what the new platform object reports, which
        // confirms that the replacement took effect before any list is set.
        EXPECT_EQ(run.get(clipboard, "supportsFilePromise"), kTrueAtom);
        // One synchronous and one asynchronous promise, so both kinds are seen to be accepted, and
        // two distinct elements, so a change of order would show.
        Atom promises[2] = {one, run.bound.call("promise", {kTrueAtom, run.bound.call("urlStream")})};
        ASSERT_EQ(run.call(clipboard, "setData", {format, run.bound.toplevel()->newArray(promises, 2)->atom()}), kTrueAtom);
        // The platform holds wrappers; a read gives the promises back.
        ASSERT_NE(platform->list(), nullptr);
        // Kept for two purposes: its elements are examined now, and its address later proves that
        // a refused setData did not put another list in its place.
        OxmObject* wrappers = platform->list();
        ASSERT_EQ(wrappers->getLengthProperty(), 2u);
        ClassClosure* wrapperClass = run.bound.toplevel()->playerClass(qorex::scriptblocks::player::classes::FilePromiseWrapper::id);
        // The wrapper at index i must hold the promise at index i, so order is kept. The context
        // check shows that wrappers made inside setData also take the calling script's context,
        // unlike the one built directly from C++ in the test above.
        for (uint32_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(run.bound.toplevel()->instanceOf(wrappers->getUintProperty(i), wrapperClass->atom())) << i;
            EXPECT_EQ(run.get(wrappers->getUintProperty(i), "filePromise"), promises[i]) << i;
            auto* wrapper = atomPointer<FilePromiseWrapperObject>(wrappers->getUintProperty(i));
            ASSERT_NE(wrapper->creatorContext(), nullptr) << i;
            EXPECT_EQ(wrapper->creatorContext()->movie(), &run.bound.movie()) << i;
        }
        OxmObject* back = atomPointer<OxmObject>(run.call(clipboard, "getData", {format}));
        ASSERT_EQ(back->getLengthProperty(), 2u);
        // The atoms are those of the original promises, so the wrappers stay hidden from script
        // and reading twice through the clipboard would not wrap a promise in a further layer.
        EXPECT_EQ(back->getUintProperty(0), promises[0]);
        EXPECT_EQ(back->getUintProperty(1), promises[1]);

        // Refused lists leave the platform's list as it was.
        auto promiseAt = [&](const char* path) {
            // Each call makes a fresh synchronous promise and overwrites its "path" slot, which
            // the relativePath getter returns. A null pointer becomes script null, the case of a
            // promise with no path.
            Atom p = run.bound.call("promise", {kFalseAtom, run.bound.call("bytes")});
            run.bound.call("set", {p, run.text("path"), path ? run.text(path) : kNullObjectAtom});
            return p;
        };
        // Two kinds of refusal: an element that is not a promise gives a TypeError about the
        // array, while a promise with an unusable relativePath gives an ArgumentError.
        const struct {
            const char* what;
            Atom element;
            BuiltinClassId error;
            const char* message;
        } refused[] = {
            {"null", kNullObjectAtom, BuiltinClassId::TypeError, "Data for file promise list format must be an array of IFilePromises"},
            {"no promise", run.text("file.txt"), BuiltinClassId::TypeError, "Data for file promise list format must be an array of IFilePromises"},
            {"a path going up", promiseAt("../up.txt"), BuiltinClassId::ArgumentError, "Invalid relativePath"},
            {"a path going up inside", promiseAt("a/../../b"), BuiltinClassId::ArgumentError, "Invalid relativePath"},
            {"no path", promiseAt(nullptr), BuiltinClassId::ArgumentError, "Invalid relativePath"},
        };
        for (const auto& r : refused) {
            SCOPED_TRACE(r.what);
            // The bad element comes second, after a valid promise. A clipboard that handed over
            // elements as it checked them would already have changed the platform's list by the
            // time it raised.
            Atom list[2] = {one, r.element};
            Thrown raised = run.bound.raisedBy([&] { run.call(clipboard, "setData", {format, run.bound.toplevel()->newArray(list, 2)->atom()}); });
            ASSERT_TRUE(raised.raised);
            // These errors carry no number, so the id is 0 and cannot tell them apart; the class
            // and the message text are checked instead.
            EXPECT_EQ(raised.id, 0);
            EXPECT_TRUE(run.bound.toplevel()->instanceOf(raised.exception->atom(), run.bound.toplevel()->getBuiltinClass(r.error)->atom()));
            EXPECT_EQ(run.asText(run.get(raised.exception->atom(), "message")), r.message);
            // A comparison of addresses: the list from the successful setData is still the one in
            // place.
            EXPECT_EQ(platform->list(), wrappers);
        }
        // Any "..", even inside a name, is refused.
        Atom dotted = promiseAt("a..b.txt");
        // With path "a..b.txt" no segment is "..", yet the two dots in a row are enough for
        // refusal, so the rule looks at the text and not at path segments.
        EXPECT_TRUE(run.bound.raisedBy([&] { run.call(clipboard, "setData", {format, run.bound.toplevel()->newArray(&dotted, 1)->atom()}); }).raised);
        EXPECT_EQ(platform->list(), wrappers);

        // A list of the platform's that holds something other than wrappers.
        Atom stray = run.text("stray");
        // This replaces the list of wrappers, so it has to come after all the checks that compare
        // the platform's list with wrappers.
        platform->setList(run.bound.toplevel()->newArray(&stray, 1));
        // A string is not a wrapper and has no promise to give back. getData raises for it instead
        // of returning null or passing the stray element on to script.
        Thrown raised = run.bound.raisedBy([&] { run.call(clipboard, "getData", {format}); });
        ASSERT_TRUE(raised.raised);
        EXPECT_EQ(run.asText(run.get(raised.exception->atom(), "message")), "An unexpected error occurred while retrieving file promise clipboard data.");
    });
}

} // namespace
} // namespace coreplayer::test
