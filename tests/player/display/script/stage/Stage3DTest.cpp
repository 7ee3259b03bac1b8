// The Stage's stage3Ds and the Stage3D in it: one vector made on the first
// read, its one Stage3D held by the View's slot, the position and
// visibility members, the context request checks, and the request answered
// on the next player tick with the 3702 error event (no 3D context is ever
// made here).

#include "gc/barriers/GCWeakRef.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/script/stage/Stage3DObject.h"
#include "player/events/event/EventObject.h"
#include "tests/player/display/script/stage/StageWorld.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// The cast is unchecked, so the value has to be a Stage3D, such as the element read from stage3Ds.
Stage3DObject* stage3DOf(Atom value) { return static_cast<Stage3DObject*>(qorex::atomPointer<qorex::OxmObject>(value)); }

// The first call in a test is also what makes the Stage3D; later calls return the same one while
// the vector still holds it.
Atom theStage3D(DisplayWorld& w, StageWorld& s) { return w.get(w.get(s.stage, "stage3Ds"), "0"); }

// The root content's version decides which profiles may be asked for.
void setContentVersion(DisplayWorld& w, int32_t version) { w.player->rootMovie().version = version; }

// A nullptr item becomes a null element, which a matching-profiles request answers with 2007. An
// empty list gives a vector of length 0.
Atom strings(DisplayWorld& w, std::initializer_list<const char*> items)
{
    Atom v = w.make("Vector.<String>");
    uint32_t i = 0;
    for (const char* item : items)
        w.set(v, std::to_string(i++).c_str(), item ? w.str(item) : qorex::kNullObjectAtom);
    return v;
}

// Covers the creation on first read, the identity of vector and element on later reads, and the
// two ways script code is turned away: making a Stage3D itself and reading from another realm.
TEST(Stage3D, TheStageHasOneStage3DHeldByTheView)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        // This has to come before any read of stage3Ds, because that read fills slot 0.
        EXPECT_EQ(s.view.stage3D(0), nullptr) << "made on the first read only";
        Atom list = w.get(s.stage, "stage3Ds");
        ASSERT_EQ(w.number(list, "length"), 1);
        EXPECT_EQ(w.get(s.stage, "stage3Ds"), list) << "the same vector on every read";
        Atom first = w.get(list, "0");
        EXPECT_TRUE(w.playerClass("zolvo.display.Stage3D")->isType(first));
        EXPECT_TRUE(w.playerClass("zolvo.events.EventDispatcher")->isType(first));
        EXPECT_EQ(stage3DOf(first)->index(), 0);
        EXPECT_EQ(s.view.stage3D(0), qorex::atomPointer<qorex::OxmObject>(first));
        EXPECT_EQ(s.view.stage3D(1), nullptr);
        EXPECT_EQ(w.get(first, "context3D"), qorex::kNullObjectAtom);

        EXPECT_EQ(w.raised([&] { w.make("Stage3D"); }), "ArgumentError #2012");
        EXPECT_EQ(s.asOtherRealm([&] { w.get(s.stage, "stage3Ds"); }), "SecurityError #2070");
    });
}

// Takes away the script side's reference and collects, so that the view's slot is what is left to
// keep the object.
TEST(Stage3D, TheViewsSlotKeepsItsStage3DWhenScriptCodeDropsIt)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom list = w.get(s.stage, "stage3Ds");
        // Read natively: the test's own keep list must not hold it.
        auto* held = static_cast<Stage3DObject*>(s.view.stage3D(0));
        ASSERT_NE(held, nullptr);
        held->set_x(12);
        // A weak reference does not keep its target alive, so a non-null answer after the
        // collection means that something else did.
        KKgc::GCWeakRef* ref = w.player->gc()->getWeakRef(held);
        w.set(list, "0", qorex::kNullObjectAtom);
        EXPECT_EQ(w.get(w.get(s.stage, "stage3Ds"), "0"), qorex::kNullObjectAtom) << "the held vector, not a new one";
        // The local pointer held lies on the stack. With a stack scan it could keep the object
        // alive by itself, and the test would pass without the slot doing anything.
        w.player->gc()->collect(KKgc::CollectOptions::kSkipStackScan);
        EXPECT_EQ(ref->get(), held) << "the View's slot roots it";
        EXPECT_EQ(s.view.stage3D(0), held);
        EXPECT_EQ(held->get_x(), 12);
    });
}

// x and y go through the same rows, including both ends of the range and the first values past
// them.
TEST(Stage3D, PositionAndVisibility)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom stage3D = theStage3D(w, s);
        EXPECT_EQ(w.number(stage3D, "x"), 0);
        EXPECT_EQ(w.number(stage3D, "y"), 0);
        EXPECT_EQ(w.get(stage3D, "visible"), qorex::kTrueAtom);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // The order of the rows matters: reads is the value after the attempt, so after a refusal
        // it repeats the last accepted 10.75. The closing 0 puts the member back to its start.
        const struct {
            double value;
            const char* raised;
            double reads;
        } rows[] = {
            { 8191, "", 8191 },       { -8192, "", -8192 },       { 10.75, "", 10.75 },
            { 8191.5, "ArgumentError #2006", 10.75 }, { -8192.25, "ArgumentError #2006", 10.75 },
            { nan, "ArgumentError #2006", 10.75 },    { inf, "ArgumentError #2006", 10.75 },
            { 10.75, "", 10.75 },     { 0, "", 0 },
        };
        for (const char* member : { "x", "y" }) {
            for (const auto& row : rows) {
                EXPECT_EQ(w.raised([&] { w.set(stage3D, member, w.num(row.value)); }), row.raised) << member << " = " << row.value;
                EXPECT_EQ(w.number(stage3D, member), row.reads) << member << " after " << row.value;
            }
        }
        // y was left at 0 by the last row of the loop, so any other number here would come from
        // writing x.
        w.set(stage3D, "x", w.num(-5));
        EXPECT_EQ(w.number(stage3D, "y"), 0) << "x and y are separate";
        w.set(stage3D, "visible", qorex::kFalseAtom);
        EXPECT_EQ(w.get(stage3D, "visible"), qorex::kFalseAtom);
        w.set(stage3D, "visible", qorex::kTrueAtom);
        EXPECT_EQ(w.get(stage3D, "visible"), qorex::kTrueAtom);
    });
}

// Goes from no listener, through refused arguments, to one pending request that later calls repeat
// or contradict. There is no tick, so the request stays pending to the end.
TEST(Stage3D, ContextRequestChecks)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom stage3D = theStage3D(w, s);
        Stage3DObject* native = stage3DOf(stage3D);
        // Version 32 lies between two limits: high enough to ask for baselineExtended, which needs
        // 30, and too low for the standard profiles, which start at 38.
        setContentVersion(w, 32);
        auto request = [&](std::initializer_list<Atom> args) {
            return w.raised([&] { w.call(stage3D, "requestContext3D", args); });
        };
        auto matching = [&](Atom profiles) {
            return w.raised([&] { w.call(stage3D, "requestContext3DMatchingProfiles", { profiles }); });
        };
        EXPECT_EQ(request({}), "ArgumentError #3688") << "no context3DCreate listener";
        EXPECT_EQ(matching(strings(w, { "baseline" })), "ArgumentError #3688");
        std::vector<std::string> log;
        listenForContext(w, stage3D, log);

        // Profile names are compared with their case, so "Baseline" is unknown. A null mode is a
        // different error, 2007, from an unknown one.
        const struct {
            std::vector<Atom> args;
            const char* raised;
        } refused[] = {
            { { w.str("metal") }, "ArgumentError #2008" },
            { { qorex::kNullObjectAtom }, "TypeError #2007" },
            { { w.str("auto"), w.str("Baseline") }, "ArgumentError #2008" },
            // Content of version 32 may not ask for profiles of 38 and later.
            { { w.str("auto"), w.str("standard") }, "ArgumentError #2008" },
            { { w.str("auto"), w.str("standardConstrained") }, "ArgumentError #2008" },
            { { w.str("auto"), w.str("standardExtended") }, "ArgumentError #2008" },
        };
        for (const auto& row : refused) {
            EXPECT_EQ(w.raised([&] {
                // An initializer list cannot be built from a vector's size at run time, so one and
                // two arguments are written out. A row with three would lose its last one.
                if (row.args.size() == 1)
                    w.call(stage3D, "requestContext3D", { row.args[0] });
                else
                    w.call(stage3D, "requestContext3D", { row.args[0], row.args[1] });
            }), row.raised);
            // Checked after each row, because a request left pending would make a later row fail
            // for a different reason.
            EXPECT_FALSE(native->requestPending()) << "a refused request leaves nothing pending";
        }

        EXPECT_EQ(request({ w.str("opengl"), w.str("baselineExtended") }), "") << "version 30 and later";
        EXPECT_TRUE(native->requestPending());
        // "opengl" is mode 2 and baselineExtended is profile 2. The refusals below differ from
        // this pair in one value each: "auto" in the mode, null, which counts as profile 1, in the
        // profile.
        EXPECT_EQ(native->requestedRenderMode(), 2);
        EXPECT_EQ(native->requestedProfile(), 2);
        EXPECT_EQ(request({ w.str("opengl"), w.str("baselineExtended") }), "") << "the same request again";
        EXPECT_EQ(request({ w.str("auto"), w.str("baselineExtended") }), "ArgumentError #3685");
        EXPECT_EQ(request({ w.str("opengl"), qorex::kNullObjectAtom }), "ArgumentError #3685") << "null is baseline";
        EXPECT_EQ(native->requestedRenderMode(), 2) << "the pending request stays";
        // This refused call still changes the pending request, whose profile goes from 2 to -1. It
        // therefore comes last, after the checks that need the original values.
        EXPECT_EQ(matching(strings(w, { "baseline" })), "ArgumentError #3685");
        EXPECT_EQ(native->requestedProfile(), -1) << "matchingProfiles resets the request before its checks";
        EXPECT_TRUE(log.empty()) << "nothing is dispatched before a tick";
    });
}

// Two kinds of unusable name are told apart: a profile too new for the content is skipped, while
// an unknown or null one refuses the whole list even next to a good one.
TEST(Stage3D, MatchingProfilesChecks)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom stage3D = theStage3D(w, s);
        Stage3DObject* native = stage3DOf(stage3D);
        setContentVersion(w, 32);
        std::vector<std::string> log;
        listenForContext(w, stage3D, log);
        auto matching = [&](Atom profiles) {
            return w.raised([&] { w.call(stage3D, "requestContext3DMatchingProfiles", { profiles }); });
        };
        EXPECT_EQ(matching(qorex::kNullObjectAtom), "ArgumentError #1508");
        EXPECT_EQ(matching(strings(w, {})), "ArgumentError #2008") << "no profile";
        // Both names are known but need versions 38 and 44. Skipping them leaves nothing to ask
        // for, which is refused like an empty list.
        EXPECT_EQ(matching(strings(w, { "standard", "standardExtended" })), "ArgumentError #2008") << "all too new for version 32";
        EXPECT_EQ(matching(strings(w, { "baseline", "nonsense" })), "ArgumentError #2008");
        EXPECT_EQ(matching(strings(w, { "baseline", nullptr })), "TypeError #2007");
        EXPECT_FALSE(native->requestPending());
        EXPECT_EQ(matching(strings(w, { "standard", "baselineConstrained", "baselineExtended" })), "");
        EXPECT_TRUE(native->requestPending());
        // Bit n stands for profile n: baselineConstrained is 0 and baselineExtended is 2, which
        // gives 0b101. The skipped standard would have been bit 4.
        EXPECT_EQ(native->profileMask(), 0b101u) << "standard needs version 38 and is skipped";
        EXPECT_EQ(native->requestedRenderMode(), 0);
        EXPECT_EQ(native->requestedProfile(), -1);
    });
}

// Version 42 is past the 38 that standardConstrained needs but short of the 44 for
// standardExtended, so the two requests come out differently.
TEST(Stage3D, NewerContentMayAskForNewerProfiles)
{
    runStage(
        [](DisplayWorld& w, StageWorld& s) {
            Atom stage3D = theStage3D(w, s);
            setContentVersion(w, 42);
            std::vector<std::string> log;
            listenForContext(w, stage3D, log);
            EXPECT_EQ(w.raised([&] { w.call(stage3D, "requestContext3D", { w.str("auto"), w.str("standardExtended") }); }),
                      "ArgumentError #2008") << "44 is needed";
            EXPECT_EQ(w.raised([&] { w.call(stage3D, "requestContext3D", { w.str("auto"), w.str("standardConstrained") }); }), "");
            EXPECT_EQ(stage3DOf(stage3D)->requestedProfile(), 3);
        });
}

// All three calls ask for the same defaults, so mode and profile cannot be the cause of the
// refusal. What differs is the version of the calling code, 10 against 32.
TEST(Stage3D, APendingRequestFromCodeOfAnotherCompatibilityIsRefused)
{
    runStage(
        [](DisplayWorld& w, StageWorld& s) {
            Atom stage3D = theStage3D(w, s);
            std::vector<std::string> log;
            listenForContext(w, stage3D, log);
            EXPECT_EQ(w.raised([&] { w.call(stage3D, "requestContext3D", {}); }), "");
            // The other movie is of version 32, this one of 10.
            EXPECT_EQ(s.asOtherRealm([&] { w.call(stage3D, "requestContext3D", {}); }), "ArgumentError #3685");
            // The refused call from the other movie has not replaced the pending request, so the
            // first caller may still repeat it.
            EXPECT_EQ(w.raised([&] { w.call(stage3D, "requestContext3D", {}); }), "") << "the same code again";
        },
        10);
}

// The requests here cannot lead to a context because the test hooks up no provider. Each one ends
// in a single error event, after which another may be made.
TEST(Stage3D, ARequestIsAnsweredOnTheNextTickWithThe3702ErrorEvent)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom stage3D = theStage3D(w, s);
        Stage3DObject* native = stage3DOf(stage3D);
        std::vector<std::string> log;
        listenForContext(w, stage3D, log);
        w.call(stage3D, "requestContext3D", {});
        ASSERT_TRUE(native->requestPending());

        // A tick without a display context is not a failure: the request is kept and no event is
        // sent, so attaching one later is enough to get the answer.
        w.player->processNetworkAndIdle(0);
        EXPECT_TRUE(log.empty()) << "no attempt while the View has no display context";
        EXPECT_TRUE(native->requestPending());

        s.view.attachDisplayContext(
            std::make_unique<SoftwareDisplayContext>(&s.view, w.player->globals().pixelStoreLock(), 550, 400));
        w.player->processNetworkAndIdle(0);
        EXPECT_EQ(log, std::vector<std::string>({ "error 3702" }));
        EXPECT_FALSE(native->requestPending());
        EXPECT_EQ(w.get(stage3D, "context3D"), qorex::kNullObjectAtom);
        // One more tick with nothing pending, to show that the error is not sent again.
        w.player->processNetworkAndIdle(0);
        EXPECT_EQ(log.size(), 1u) << "one answer per request";

        // A refused creation accepts a new request, of other settings too.
        EXPECT_EQ(w.raised([&] { w.call(stage3D, "requestContext3D", { w.str("software"), w.str("baselineConstrained") }); }), "");
        // Refused because the software request just made is still pending. After the next tick has
        // answered that one, the same call is accepted.
        EXPECT_EQ(w.raised([&] {
            w.call(stage3D, "requestContext3DMatchingProfiles", { strings(w, { "baseline" }) });
        }), "ArgumentError #3685");
        w.player->processNetworkAndIdle(0);
        EXPECT_EQ(log, std::vector<std::string>({ "error 3702", "error 3702" }));
        EXPECT_EQ(w.raised([&] {
            w.call(stage3D, "requestContext3DMatchingProfiles", { strings(w, { "baseline" }) });
        }), "");
        w.player->processNetworkAndIdle(0);
        // Three accepted requests have been answered with three events; the call refused in
        // between added none.
        EXPECT_EQ(log.size(), 3u);
        EXPECT_EQ(log.back(), "error 3702");
    });
}

} // namespace
} // namespace coreplayer::test
