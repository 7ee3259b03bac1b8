// The runtime's typed dispatch helpers: nothing is made while nobody
// listens, the events they make (class, fields, target, phase), early
// release, the unhandled reports of unheard error and status events, and
// the "uncaughtError" listeners that see and may suppress the reports.

#include "tests/player/events/EventTestSupport.h"

#include "gc/sampling/AllocationSampler.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/uncaught/UncaughtErrors.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/strings/String.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "scriptblocks/player/ids/IOErrorEventIds.h"
#include "scriptblocks/player/ids/NetStatusEventIds.h"
#include "scriptblocks/player/ids/OutputProgressEventIds.h"
#include "scriptblocks/player/ids/ProgressEventIds.h"
#include "scriptblocks/player/ids/StatusEventIds.h"
#include "scriptblocks/player/ids/UncaughtErrorEventIds.h"

#include <algorithm>

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace player = qorex::scriptblocks::player::classes;

// Counts what the collector allocates and which objects it frees.
class CountingSampler final : public KKgc::AllocationSampler {
public:
    // Each allocation counts as one whatever its size, because the tests only ask whether the
    // total is zero.
    void recordNew(const void*, size_t) override { ++allocations; }
    // The address is kept for comparison only. The object behind it is going away, so nothing may
    // read through these pointers.
    void recordDelete(const void* object, size_t) override { freed.push_back(object); }
    void recordType(const void*, uintptr_t) override { }
    void takeDueSamples() override { }
    // The search goes by address alone. An address freed earlier and then handed out again would
    // still count as freed, so the list has to be cleared before asking whether a newer object
    // survived.
    bool wasFreed(const void* object) const { return std::find(freed.begin(), freed.end(), object) != freed.end(); }

    int allocations = 0;
    std::vector<const void*> freed;
};

// Adds an allocation sampler and a recorder of uncaught errors to the event fixture. The sampler
// counts only between the setSampler calls a test makes itself; a test that makes none runs
// without it.
class HelperTest : public EventFixture {
protected:
    explicit HelperTest(bool debugging = false) : EventFixture(debugging) { }
    // Members of this class are destroyed before the base fixture that holds the collector.
    // Without this detach, objects freed during the base's teardown would be reported to a sampler
    // that no longer exists.
    ~HelperTest() override { h.gc.setSampler(nullptr); }

    // Compares the script-visible constructor with the class object, so the match is exact: an
    // instance of a derived class does not pass for its base class.
    bool isA(EventObject* e, uint32_t classId) { return get(e, "constructor") == top->playerClass(classId)->atom(); }
    // The movie's UncaughtErrorEvents with a listener that records each
    // event's error and, when 'prevent', prevents the default.
    void listenForUncaught(bool prevent, std::vector<std::string>* errors)
    {
        // Listeners add up over calls: a second call leaves the first listener in place, and both
        // then see each event. The vector is captured as a pointer, so it must outlive every
        // report raised on this movie.
        EventDispatcherObject* events = uncaughtErrorEventsOf(h.movie);
        add(events, "uncaughtError", handleOf(newRecorder([this, prevent, errors](EventObject* e) {
            EXPECT_TRUE(isA(e, player::UncaughtErrorEvent::id));
            errors->push_back(text(get(e, "error")));
            // Without this the listener only watches, and the report still reaches the console
            // lines.
            if (prevent)
                e->preventDefault();
        })));
    }

    CountingSampler sampler;
};

// Without a listener for the type on the path nothing is allocated; with
// one the listener gets the event, which is destroyed as soon as the
// helper is done with it unless a listener kept it.
TEST_F(HelperTest, ProgressEventsAreMadeOnlyForListenersAndReleasedEarly)
{
    TestDispatcherObject* parent = newDisplayObject();
    TestDispatcherObject* child = newDisplayObject(parent);
    // The path now has a listener, but of another type. This shows that the check goes by type and
    // not by whether a dispatcher has listeners at all.
    add(parent, "complete", logger("other type"));
    h.gc.setSampler(&sampler);
    // The sampler is already installed when the arguments are evaluated, so the zero expected
    // below covers the type string as well as the helper.
    EXPECT_FALSE(dispatchProgressEvent(child, str("progress"), true, false, 5, 10));
    EXPECT_EQ(sampler.allocations, 0);
    h.gc.setSampler(nullptr);

    // Holds a bare address and keeps nothing alive. The event is expected to be gone after the
    // dispatch, so the listener copies the fields into a string while it can still read them.
    const void* seen = nullptr;
    std::string fields;
    add(parent, "progress", handleOf(newRecorder([&](EventObject* e) {
        seen = e;
        fields = text(get(e, "bytesLoaded")) + "/" + text(get(e, "bytesTotal")) + " " + std::to_string(e->phase());
        EXPECT_TRUE(isA(e, player::ProgressEvent::id));
        EXPECT_EQ(e->target(), child);
    })));
    h.gc.setSampler(&sampler);
    // Both counts need more than 32 bits. 2^40 + 1 is exact as a script Number and prints as
    // 1099511627777, while UINT64_MAX rounds to 2^64 and prints as 18446744073709552000. The
    // trailing 3 in the expected text is the bubbling phase: the listener sits on the parent while
    // the target stays the child.
    EXPECT_FALSE(dispatchProgressEvent(child, str("progress"), true, false, (uint64_t(1) << 40) + 1, UINT64_MAX));
    EXPECT_GT(sampler.allocations, 0);
    EXPECT_EQ(fields, "1099511627777/18446744073709552000 3");
    // No collection is requested between the dispatch and this check, so the event must have been
    // released by the helper's own dispatch and not by a later sweep.
    EXPECT_TRUE(sampler.wasFreed(seen));

    // Stored by script (counted), it survives the dispatch.
    sampler.freed.clear();
    auto* kept = keep(static_cast<ArrayObject*>(construct(top->getBuiltinClass(BuiltinClassId::Array))));
    add(child, "outputProgress", handleOf(newRecorder([&](EventObject* e) {
        seen = e;
        kept->setUintProperty(0, e->atom());
    })));
    // The type string selects the class. The helper that made a ProgressEvent for "progress" makes
    // an OutputProgressEvent here, and the first number, 3, becomes its bytesPending.
    EXPECT_FALSE(dispatchProgressEvent(child, str("outputProgress"), false, false, 3, 4));
    EXPECT_FALSE(sampler.wasFreed(seen));
    h.gc.setSampler(nullptr);
    auto* output = static_cast<EventObject*>(atomPointer<OxmObject>(kept->getUintProperty(0)));
    ASSERT_EQ(output, seen);
    EXPECT_TRUE(isA(output, player::OutputProgressEvent::id));
    EXPECT_EQ(text(call(output, "toString")),
              R"([OutputProgressEvent type="outputProgress" bubbles=false cancelable=false eventPhase=2 bytesPending=3 bytesTotal=4])");
}

// The answer is the default-prevented flag; a throwing listener is reported
// as uncaught and the next one still runs.
TEST_F(HelperTest, ListenersDecideTheAnswerAndTheirErrorsAreReported)
{
    TestDispatcherObject* d = newDispatcher();
    // Priority 1 puts the throwing listener first, so the second listener's log entry proves that
    // the dispatch went on after the error.
    add(d, "ready", logger("throws", [this](EventObject*) { top->throwNullArgumentError("x"); }), false, 1);
    add(d, "ready", logger("prevents", [](EventObject* e) { e->preventDefault(); }));
    // The same listeners run in both dispatches and only the cancelable argument differs.
    // preventDefault has no effect on the first event, so the answer is false; the second can be
    // cancelled, so the answer is true.
    EXPECT_FALSE(dispatchSimpleEvent(d, str("ready"), false, false));
    EXPECT_TRUE(dispatchSimpleEvent(d, str("ready"), false, true));
    EXPECT_EQ(joinedLog(), "throws:2 prevents:2 throws:2 prevents:2");
    // One line for each dispatch, since the throwing listener ran in both. The size is asserted
    // first because the next check indexes the vector.
    ASSERT_EQ(h.lines.size(), 2u);
    EXPECT_NE(h.lines[0].find("TypeError"), std::string::npos) << h.lines[0];

    // Null or missing: nothing.
    EXPECT_FALSE(dispatchSimpleEvent(d, nullptr, false, false));
    EXPECT_FALSE(dispatchSimpleEvent(nullptr, str("ready"), false, false));
}

// The stage notifications reach the subtree in child order, including a
// child added while its parent's event ran; "added" bubbles.
TEST_F(HelperTest, TreeNotificationsReachTheSubtreeInChildOrder)
{
    TestDispatcherObject* root = newDisplayObject();
    TestDispatcherObject* a = newDisplayObject(root);
    TestDispatcherObject* a1 = newDisplayObject(a);
    TestDispatcherObject* b = newDisplayObject(root);
    // Has no display node yet. Root's listener gives it one in the middle of the broadcast by
    // attaching it to a freshly inserted child.
    TestDispatcherObject* late = newDispatcher();
    add(root, "addedToStage", logger("root", [&](EventObject*) {
        SObject* node = keep(SObject::create(&h.gc, nullptr));
        root->displayNode()->insertChild(node, 0);
        late->attach(node);
    }));
    add(a, "addedToStage", logger("a"));
    add(a1, "addedToStage", logger("a1"));
    add(b, "addedToStage", logger("b"));
    add(late, "addedToStage", logger("late"));
    broadcastAddedToStage(root->displayNode());
    // The walk is depth first: a1 comes before its parent's sibling b. The late child is notified
    // only if the children of root are looked up after root's own listener has run; a list taken
    // beforehand would miss it.
    EXPECT_EQ(joinedLog(), "root:2 a:2 a1:2 b:2 late:2");

    log.clear();
    for (TestDispatcherObject* object : {root, a, a1})
        add(object, "added", logger(object == root ? "root" : object == a ? "a" : "a1"));
    EXPECT_FALSE(dispatchAddedEvent(a1->displayNode()));
    // The event starts at a1 in the target phase (2) and then climbs through a and root in the
    // bubbling phase (3). The b branch is not on that path.
    EXPECT_EQ(joinedLog(), "a1:2 a:3 root:3");
    log.clear();
    EXPECT_FALSE(dispatchRemovedEvent(a1->displayNode()));   // nobody listens for "removed"
    broadcastRemovedFromStage(keep(SObject::create(&h.gc, nullptr)));   // a node without display object
    EXPECT_EQ(joinedLog(), "");
}

// The player's broadcasts run only the dispatcher's own listeners, at the
// target phase, without a path.
TEST_F(HelperTest, BroadcastsReachOnlyTheRegisteredDispatcher)
{
    TestDispatcherObject* parent = newDisplayObject();
    TestDispatcherObject* child = newDisplayObject(parent);
    // A capture listener on the parent would run before the child if the broadcast built a path.
    // Its absence from the log below is the proof that none was built.
    add(parent, "enterFrame", logger("parent capture"), true);
    add(child, "enterFrame", logger("child", [&](EventObject* e) {
        EXPECT_EQ(e->target(), child);
        EXPECT_EQ(e->currentTarget(), child);
        EXPECT_FALSE(e->bubbles());
    }));
    dispatchEnterFrame(child);
    EXPECT_EQ(joinedLog(), "child:2");

    log.clear();
    TestDispatcherObject* elsewhere = newDispatcher();
    add(child, "render", logger("render", [&](EventObject* e) { EXPECT_EQ(e->target(), elsewhere); }));
    // The dispatcher whose listeners run and the target the event reports are separate arguments:
    // the child's listener runs, yet it sees the other dispatcher as target, still in phase 2.
    dispatchEventAtTarget(child, str("render"), elsewhere);
    dispatchExitFrame(child);   // nobody listens
    EXPECT_EQ(joinedLog(), "render:2");

    log.clear();
    add(parent, "throttle", logger("throttle", [&](EventObject* e) {
        EXPECT_EQ(text(call(e, "toString")),
                  R"([ThrottleEvent type="throttle" bubbles=false cancelable=false eventPhase=2 state="pause" targetFrameRate=2.5])");
    }));
    // The listener is on the parent and the event does not climb to it, so this call logs nothing.
    // The single entry expected below comes from the next call.
    EXPECT_FALSE(dispatchThrottleEvent(child, str("pause"), 2.5));
    EXPECT_FALSE(dispatchThrottleEvent(parent, str("pause"), 2.5));
    EXPECT_EQ(joinedLog(), "throttle:2");
}

// A null request stands for a missing request URL and is passed on as a null string. The response
// is converted without a check, so it must not be null.
struct RedirectCase {
    const char* request;
    const char* response;
    bool redirected;
};

TEST_F(HelperTest, RedirectedComparesTheURLsBeforeTheirQuery)
{
    const RedirectCase cases[] = {
        {"http://h/a?x=1", "http://h/a?x=2", false},
        {"http://h/a", "http://h/a?moved", false},
        {"http://h/a?x", "http://h/b?x", true},
        {"http://h/a", "http://h/a/", true},
        {"", "", false},
        {"?a", "", false},
        {nullptr, "http://h/a", false},
    };
    for (const RedirectCase& c : cases)
        EXPECT_EQ(isRedirected(c.request ? str(c.request) : nullptr, str(c.response)), c.redirected)
            << (c.request ? c.request : "null") << " -> " << c.response;

    TestDispatcherObject* d = newDispatcher();
    std::string seen;
    add(d, "httpStatus", handleOf(newRecorder([&](EventObject* e) {
        seen = text(get(e, "status")) + " " + text(get(e, "redirected"));
    })));
    dispatchHTTPStatusEvent(d, str("httpStatus"), false, false, 301, str("http://h/a?q"), str("http://h/b?q"));
    EXPECT_EQ(seen, "301 true");
}

// The fields the helpers pass after type, bubbles and cancelable, read back
// through each class's toString.
TEST_F(HelperTest, EachHelperFillsItsClass)
{
    TestDispatcherObject* d = newDispatcher();
    std::string seen;
    auto listen = [&](const char* type) {
        add(d, type, handleOf(newRecorder([&](EventObject* e) { seen = text(call(e, "toString")); })));
    };
    struct Case {
        const char* type;
        std::function<void()> raise;
        const char* expected;
    };
    // The security and I/O helpers build their text from the number, so 2048 gives "Error #2048",
    // whereas dispatchErrorEvent takes text and number separately. The URL given to the I/O helper
    // does not show up in this text. The accelerometer helper takes x, y, z and then the
    // timestamp, although the timestamp prints first.
    const Case cases[] = {
        {"status", [&] { dispatchStatusEvent(d, str("status"), false, false, str("Net.Ok"), str("status")); },
         R"([StatusEvent type="status" bubbles=false cancelable=false eventPhase=2 code="Net.Ok" level="status"])"},
        {"activity", [&] { dispatchActivityEvent(d, str("activity"), false, false, true); },
         R"([ActivityEvent type="activity" bubbles=false cancelable=false eventPhase=2 activating=true])"},
        {"fullScreen", [&] { dispatchFullScreenEvent(d, str("fullScreen"), true, false, true, false); },
         R"([FullScreenEvent type="fullScreen" bubbles=true cancelable=false eventPhase=2 fullScreen=true interactive=false])"},
        {"data", [&] { dispatchDataEvent(d, str("data"), false, false, str("a=1")); },
         R"([DataEvent type="data" bubbles=false cancelable=false eventPhase=2 data="a=1"])"},
        {"timer", [&] { dispatchTimerEvent(d, str("timer"), false, false); },
         R"([TimerEvent type="timer" bubbles=false cancelable=false eventPhase=2])"},
        {"textInput", [&] { dispatchTextEvent(d, str("textInput"), true, true, str("k")); },
         R"([TextEvent type="textInput" bubbles=true cancelable=true eventPhase=2 text="k"])"},
        {"error", [&] { dispatchErrorEvent(d, str("error"), false, false, str("bad"), 7); },
         R"([ErrorEvent type="error" bubbles=false cancelable=false eventPhase=2 text="bad" errorID=7])"},
        {"securityError", [&] { dispatchSecurityErrorEvent(d, 2048); },
         R"([SecurityErrorEvent type="securityError" bubbles=false cancelable=false eventPhase=2 text="Error #2048" errorID=2048])"},
        {"ioError", [&] { dispatchIOErrorEvent(d, str("ioError"), false, false, 2032, str("http://h/x")); },
         R"([IOErrorEvent type="ioError" bubbles=false cancelable=false eventPhase=2 text="Error #2032" errorID=2032])"},
        {"update", [&] { dispatchAccelerometerEvent(d, str("update"), false, false, 1, 2, 3, 99); },
         R"([AccelerometerEvent type="update" bubbles=false cancelable=false timestamp=99 accelerationX=1 accelerationY=2 accelerationZ=3])"},
        {"orientationChange",
         [&] { dispatchStageOrientationEvent(d, str("orientationChange"), false, false, str("default"), str("rotatedLeft")); },
         R"([StageOrientationEvent type="orientationChange" bubbles=false cancelable=false beforeOrientation="default" afterOrientation="rotatedLeft"])"},
    };
    for (const Case& c : cases) {
        listen(c.type);
        // Clearing makes a helper that dispatches nothing fail its case, where otherwise the text
        // of the case before would remain. Listeners of earlier cases stay attached, so each type
        // may appear only once in the table.
        seen.clear();
        c.raise();
        EXPECT_EQ(seen, c.expected) << c.type;
    }
}

// The video constants the constructors leave unset, and the key-press
// record a text event carries.
TEST_F(HelperTest, HelpersSetWhatTheConstructorsLeaveOut)
{
    TestDispatcherObject* d = newDispatcher();
    std::string seen;
    // Two helpers raise this same type with events of different classes, so one listener serves
    // both. It reads by property name and so does not depend on the class it gets.
    add(d, "renderState", handleOf(newRecorder([&](EventObject* e) { seen = text(get(e, "codecInfo")) + " " + text(get(e, "status")); })));
    add(d, "stageVideoAvailability", handleOf(newRecorder([&](EventObject* e) {
        seen = text(get(e, "availability")) + " " + text(get(e, "reason")) + " " + text(get(e, "driver"));
    })));
    dispatchStageVideoEvent(d, str("renderState"), false, false, str("software"), str("BT.709"), str("avc"));
    EXPECT_EQ(seen, "avc software");
    dispatchVideoEvent(d, str("renderState"), false, false, str("accelerated"));
    // This event carries no codec, so codecInfo reads as null and does not keep the "avc" of the
    // dispatch before.
    EXPECT_EQ(seen, "null accelerated");
    dispatchStageVideoAvailabilityEvent(d, str("stageVideoAvailability"), false, false, str("available"), str("noError"),
                                        str("gpu"));
    EXPECT_EQ(seen, "available noError gpu");

    // Raw bytes without a terminator: sizeof gives 3, and this length has to travel with the
    // pointer.
    const char record[] = {1, 2, 3};
    size_t size = 0;
    add(d, "textInput", handleOf(newRecorder([&](EventObject* e) {
        auto* textEvent = static_cast<TextEventObject*>(e);
        // Size and bytes are read inside the listener because the event may be released once the
        // dispatch ends. The size starts at 0, so a listener that never ran would fail the check
        // after it.
        size = textEvent->nativeDataSize();
        EXPECT_EQ(textEvent->nativeData()[2], 3);
    })));
    dispatchTextEvent(d, str("textInput"), false, false, str("x"), record, sizeof record);
    EXPECT_EQ(size, sizeof record);
}

// An error helper with listeners but no text makes nothing.
TEST_F(HelperTest, AnErrorEventWithoutTextIsNotDispatched)
{
    TestDispatcherObject* d = newDispatcher();
    add(d, "error", logger("error"));
    // The listener makes the difference here. With none, the same null text still yields a bare
    // "Error #2044" line, as the unheard cases show; with one, there is neither an event nor a
    // report.
    EXPECT_FALSE(dispatchErrorEvent(d, str("error"), false, true, nullptr, 1));
    EXPECT_EQ(joinedLog(), "");
    EXPECT_TRUE(h.lines.empty());
}

struct UnheardCase {
    const char* name;
    std::function<void(EventDispatcherObject*, HelperTest*)> raise;
    const char* line;   // null: no report
};

// Each unheard error or status event writes one line; other levels none.
TEST_F(HelperTest, UnheardErrorAndStatusEventsWriteOneLine)
{
    // Builds the info object of a net status event. A field left out here is simply absent, and
    // the report then ends in an empty "code=".
    auto object = [this](std::initializer_list<std::pair<const char*, const char*>> fields) {
        OxmObject* o = keep(construct(top->getBuiltinClass(BuiltinClassId::Object)));
        for (auto [name, value] : fields)
            set(o, name, s(value));
        return o;
    };
    // For error events the line gives the text, and leaves out the "text=" part when there is
    // none. For status events it gives level and code, and only the level "error" produces a line.
    // A progress event is never reported, heard or not.
    const UnheardCase cases[] = {
        {"ioError", [&](EventDispatcherObject* d, HelperTest*) { dispatchIOErrorEvent(d, str("ioError"), false, false, 2032, str("http://h/x")); },
         "Error #2044 text=Error #2032"},
        {"error text", [&](EventDispatcherObject* d, HelperTest*) { dispatchErrorEvent(d, str("error"), false, false, str("boom"), 0); },
         "Error #2044 text=boom"},
        {"error null", [&](EventDispatcherObject* d, HelperTest*) { dispatchErrorEvent(d, str("error"), false, false, nullptr, 0); },
         "Error #2044"},
        {"error by id", [&](EventDispatcherObject* d, HelperTest*) { dispatchErrorEventById(d, str("error"), false, false, 2000); },
         "Error #2044 text=Error #2000"},
        {"security", [&](EventDispatcherObject* d, HelperTest*) { dispatchSecurityErrorEvent(d, 2048, str("a")); },
         "Error #2044 text=Error #2048"},
        {"status error", [&](EventDispatcherObject* d, HelperTest*) { dispatchStatusEvent(d, str("status"), false, false, str("Cam.Off"), str("error")); },
         "Error #2044 level=error, code=Cam.Off"},
        {"status status", [&](EventDispatcherObject* d, HelperTest*) { dispatchStatusEvent(d, str("status"), false, false, str("Cam.On"), str("status")); },
         nullptr},
        {"netStatus error",
         [&](EventDispatcherObject* d, HelperTest*) { dispatchNetStatusEvent(d, str("netStatus"), false, false, object({{"level", "error"}, {"code", "Net.Fail"}})); },
         "Error #2044 level=error, code=Net.Fail"},
        {"netStatus no code",
         [&](EventDispatcherObject* d, HelperTest*) { dispatchNetStatusEvent(d, str("netStatus"), false, false, object({{"level", "error"}})); },
         "Error #2044 level=error, code="},
        {"netStatus status",
         [&](EventDispatcherObject* d, HelperTest*) { dispatchNetStatusEvent(d, str("netStatus"), false, false, object({{"level", "status"}})); },
         nullptr},
        {"progress", [&](EventDispatcherObject* d, HelperTest*) { dispatchProgressEvent(d, str("progress"), false, false, 1, 2); },
         nullptr},
    };
    for (const UnheardCase& c : cases) {
        h.lines.clear();
        TestDispatcherObject* d = newDispatcher();
        // A listener of another type must not make the event count as heard. The empty log at the
        // end confirms that it did not run for any case.
        add(d, "unrelated", logger("unrelated"));
        c.raise(d, this);
        if (!c.line) {
            EXPECT_TRUE(h.lines.empty()) << c.name;
            continue;
        }
        // Asserted before lines[0] is read. A failure here ends the whole test, so the cases after
        // it do not run.
        ASSERT_EQ(h.lines.size(), 1u) << c.name;
        EXPECT_EQ(h.lines[0], c.line) << c.name;
    }
    EXPECT_EQ(joinedLog(), "");
}

// The "uncaughtError" listeners see the event nobody heard, and the thrown
// errors nobody caught; preventing the default keeps the report off the
// console; their own errors are dropped.
TEST_F(HelperTest, UncaughtErrorListenersSeeAndMayCancelTheReports)
{
    std::vector<std::string> errors;
    listenForUncaught(false, &errors);
    TestDispatcherObject* d = newDispatcher();
    dispatchIOErrorEvent(d, str("ioError"), false, false, 2032, nullptr);
    ASSERT_EQ(errors.size(), 1u);
    // The "error" property is the unheard event itself. It already has the target phase, although
    // no listener of the dispatcher ran.
    EXPECT_EQ(errors[0], R"([IOErrorEvent type="ioError" bubbles=false cancelable=false eventPhase=2 text="Error #2032" errorID=2032])");
    EXPECT_EQ(h.lines.size(), 1u);

    // The exception is captured once and reported twice: here, where the listener only watches,
    // and again further down, where another listener prevents the report.
    Raised thrown = raisedBy(&h.core, [this] { top->throwNullArgumentError("x"); });
    h.core.handleUncaughtExceptionIn(thrown.exception, top);
    ASSERT_EQ(errors.size(), 2u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(errors[1].rfind("TypeError", 0), 0u) << errors[1];
    EXPECT_EQ(h.lines.size(), 2u);

    // A listener that prevents the default, and one that throws: no reports.
    std::vector<std::string> more;
    listenForUncaught(true, &more);
    // This listener's own error "y" must neither write a line nor be handed to the listeners
    // again; otherwise the vector would grow past the three events expected below.
    add(uncaughtErrorEventsOf(h.movie), "uncaughtError", logger("throws", [this](EventObject*) { top->throwNullArgumentError("y"); }));
    h.lines.clear();
    dispatchStatusEvent(d, str("status"), false, false, str("Cam.Off"), str("error"));
    h.core.handleUncaughtExceptionIn(thrown.exception, top);
    add(d, "ready", logger("ready", [this](EventObject*) { top->throwNullArgumentError("z"); }));
    dispatchSimpleEvent(d, str("ready"), false, false);
    // Three reports reach the listeners: the unheard status event, the exception handed in
    // directly, and "z" thrown from the "ready" listener. The log shows the order of the last one:
    // "ready" is logged first, then "throws" for the report it caused.
    EXPECT_EQ(more.size(), 3u);
    EXPECT_EQ(joinedLog(), "throws:2 throws:2 ready:2 throws:2");
    // The streamed part is evaluated only when the check fails, so lines[0] is not read while the
    // vector is empty.
    EXPECT_TRUE(h.lines.empty()) << h.lines[0];
}

// A script's dispatchEvent of an error or status event nobody hears
// reports it like the helpers, naming the event's type.
TEST_F(HelperTest, ScriptDispatchedEventsNobodyHearsAreReported)
{
    TestDispatcherObject* d = newDispatcher();
    struct Case {
        OxmObject* event;
        const char* line;
    };
    OxmObject* info = keep(construct(top->getBuiltinClass(BuiltinClassId::Object)));
    set(info, "level", s("error"));
    // Class and level decide, not the type string: a plain Event named "error" writes nothing, and
    // neither does a StatusEvent of level "warning". The info object has only a level, hence the
    // empty "code=" in its line.
    const Case cases[] = {
        {make(player::IOErrorEvent::id, {s("ioError"), kFalseAtom, kFalseAtom, s("lost")}), "Error #2044 text=lost"},
        {make(player::StatusEvent::id, {s("status"), kFalseAtom, kFalseAtom, s("A.B"), s("error")}), "Error #2044 level=error, code=A.B"},
        {make(player::NetStatusEvent::id, {s("netStatus"), kFalseAtom, kFalseAtom, info->atom()}), "Error #2044 level=error, code="},
        {make(player::StatusEvent::id, {s("status"), kFalseAtom, kFalseAtom, s("A.B"), s("warning")}), nullptr},
        {make(player::Event::id, {s("error")}), nullptr},
    };
    for (const Case& c : cases) {
        h.lines.clear();
        // The answer to the script is true in every case: being reported does not count as having
        // the default prevented.
        EXPECT_EQ(call(d, "dispatchEvent", {c.event->atom()}), kTrueAtom);
        if (c.line) {
            ASSERT_EQ(h.lines.size(), 1u) << c.line;
            EXPECT_EQ(h.lines[0], c.line);
        } else {
            EXPECT_TRUE(h.lines.empty()) << h.lines[0];
        }
    }
}

// TEST_F constructs its fixture without arguments, so turning debugging on takes a class of its
// own that passes true down to the base.
class DebuggerHelperTest : public HelperTest {
protected:
    DebuggerHelperTest() : HelperTest(true) { }
};

// With the debugger the messages carry their templates: the report names
// the class, an I/O error's event text gets the URL the report leaves out,
// and an asynchronous callback error names the dispatcher's class.
TEST_F(DebuggerHelperTest, MessagesCarryTheirTemplates)
{
    TestDispatcherObject* d = newDispatcher();
    dispatchIOErrorEvent(d, str("ioError"), false, false, 2032, str("http://h/x"));
    // A null code is written as nothing after "code=", in the same form as a missing one.
    dispatchStatusEvent(d, str("status"), false, false, nullptr, str("error"));
    ASSERT_EQ(h.lines.size(), 2u);
    EXPECT_EQ(h.lines[0], "Error #2044: Unhandled IOErrorEvent:. text=Error #2032: Stream Error.");
    EXPECT_EQ(h.lines[1], "Error #2044: Unhandled StatusEvent:. level=error, code=");

    std::string seen;
    // From here on the dispatcher hears "ioError", so the next two calls deliver events and write
    // no report. The same arguments that gave the report without a URL now show the URL in the
    // event's text.
    add(d, "ioError", handleOf(newRecorder([&](EventObject* e) { seen = text(get(e, "text")); })));
    dispatchIOErrorEvent(d, str("ioError"), false, false, 2032, str("http://h/x"));
    EXPECT_EQ(seen, "Error #2032: Stream Error. URL: http://h/x");
    // Same number and template, but the path is introduced by "file:" where the other helper
    // writes "URL:".
    dispatchIOErrorEventForFile(d, str("ioError"), false, false, 2032, str("/tmp/f"));
    EXPECT_EQ(seen, "Error #2032: Stream Error. file: /tmp/f");

    OxmObject* error = keep(construct(top->getBuiltinClass(BuiltinClassId::Error), {s("late")}));
    add(d, "asyncError", handleOf(newRecorder([&](EventObject* e) {
        seen = text(get(e, "text"));
        EXPECT_EQ(get(e, "error"), error->atom());
    })));
    dispatchAsyncErrorEvent(d, str("asyncError"), false, false, 2095, str("onStatus"), error->atom());
    EXPECT_EQ(seen, "Error #2095: TestDispatcher was unable to invoke callback onStatus.");
    seen.clear();
    // Without an error value the listener is not called, so the cleared string stays empty.
    dispatchAsyncErrorEvent(d, str("asyncError"), false, false, 2095, str("onStatus"));
    EXPECT_EQ(seen, "");

    h.lines.clear();
    // A fresh dispatcher is needed because the first one now has an "asyncError" listener, which
    // would keep the report from being written. The error value need not be an Error object: the
    // string is appended as "error=oops".
    TestDispatcherObject* unheard = newDispatcher();
    dispatchAsyncErrorEvent(unheard, str("asyncError"), false, false, 2095, str("onCue"), s("oops"));
    ASSERT_EQ(h.lines.size(), 1u);
    EXPECT_EQ(h.lines[0],
              "Error #2044: Unhandled AsyncErrorEvent:. text=Error #2095: TestDispatcher was unable to invoke callback onCue. error=oops");
}

} // namespace
} // namespace coreplayer::test
