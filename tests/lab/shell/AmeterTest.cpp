// Motion sensing on the lab's harness: accelerometer readings handed to
// Ameter's update handler as the sensor's "update" events, the vessel's
// liquid standing in the document's registry as an object with a volume.

#include "tests/lab/LabHarness.h"

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Delayer.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/player/ids/AccelerometerEventIds.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::ClassClosure;
using qorex::script::Env;

struct Reading {
    double x, y, z;
};

// 'body' with Ameter initialised and a liquid of 'volume' mL in the registry.
void withAmeter(double volume, const std::function<void(Env, ClassClosure*)>& body)
{
    LabHarness().run([&](Env env, const LabHarness::Clock&) {
        ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
        ids::mainStaticSlots::set_MainLiquid(main, script::newObject(env, {script::textAtom(env, "realVolume"), script::toAtom(env, volume)}));
        ClassClosure* ameter = script::blockClass(env, ids::classes::Ameter::names::self);
        // Before init the filter holds no numbers, so the device counts as upright.
        EXPECT_TRUE(std::isnan(ids::AmeterStaticSlots::get_yfact(ameter)));
        EXPECT_FALSE(ids::AmeterBodies::static_HeadDown(env, ameter));
        ids::AmeterBodies::static_init(env, ameter);
        body(env, ameter);
    });
}

void feed(Env env, ClassClosure* ameter, const Reading& r)
{
    qorex::Atom event = script::playerInstance(env, qorex::scriptblocks::player::classes::AccelerometerEvent::id,
                                               {script::textAtom(env, "update"), qorex::kFalseAtom, qorex::kFalseAtom, script::toAtom(env, 0.0),
                                                script::toAtom(env, r.x), script::toAtom(env, r.y), script::toAtom(env, r.z)});
    ids::AmeterBodies::static_accUpdateHandler(env, ameter, qorex::atomPointer<qorex::OxmObject>(event));
}

bool hintPending(Env env)
{
    return ids::DelayerBodies::static_isDelaying(env, script::blockClass(env, ids::classes::Delayer::names::self), script::newText(env, "h2"));
}

TEST(Ameter, AStepAboveThreeTenthsOfAGIsAShake)
{
    const struct {
        Reading reading;
        bool shake;
    } cases[] = {
        {{0.31, 1, 0}, true}, {{0.3, 1, 0}, false}, {{-0.3, 1, 0}, false}, {{0, 1, 0.31}, true},
        {{0, 1, -0.3}, false}, {{0, 0.5, 0}, true}, {{0, 1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.reading.x) + "," + std::to_string(c.reading.y) + "," + std::to_string(c.reading.z));
        withAmeter(10, [&](Env env, ClassClosure* ameter) {
            // The platform has an accelerometer: init made one and listens to it.
            EXPECT_NE(ids::AmeterStaticSlots::get_accelerometer(ameter), qorex::kNullObjectAtom);
            feed(env, ameter, c.reading);
            EXPECT_EQ(ids::AmeterStaticSlots::get_shake(ameter), c.shake);
            // The filter: 0.1 of the old value and 0.9 of the reading.
            EXPECT_EQ(ids::AmeterStaticSlots::get_xfact(ameter), 0 * 0.1 + c.reading.x * 0.9);
            EXPECT_EQ(ids::AmeterStaticSlots::get_yfact(ameter), 1 * 0.1 + c.reading.y * 0.9);
            EXPECT_EQ(ids::AmeterStaticSlots::get_angle(ameter), std::atan2(c.reading.x * 0.9, 0.1 + c.reading.y * 0.9));
        });
    }
}

TEST(Ameter, CalmReadingsSettleTheCounters)
{
    withAmeter(10, [](Env env, ClassClosure* ameter) {
        std::vector<double> shaking2;
        for (int i = 0; i < 4; ++i) {
            feed(env, ameter, {0, 1, 0});
            shaking2.push_back(ids::AmeterStaticSlots::get_shaking2(ameter));
            EXPECT_EQ(ids::AmeterStaticSlots::get_shaking(ameter), 1);
            EXPECT_EQ(ids::AmeterStaticSlots::get_angle(ameter), 0);
            EXPECT_FALSE(ids::AmeterBodies::static_HeadDown(env, ameter));
        }
        EXPECT_EQ(shaking2, (std::vector<double> {3, 0, 3, 0}));
    });
}

// Readings that swing between +1 g and -1 g across the device: every one is a shake.
void shakeTimes(Env env, ClassClosure* ameter, int count)
{
    for (int i = 0; i < count; ++i)
        feed(env, ameter, {i % 2 ? -1.0 : 1.0, 1, 0});
}

TEST(Ameter, ShakingCountsUpForTheVesselThatHoldsLiquid)
{
    const struct {
        double volume;
        int shakes;
        double shaking, shaking2;
        bool hint;
    } cases[] = {
        {10, 8, 5, 1, false},    // 5 is not above 5: no hint yet
        {10, 9, 5.5, 1, true},   // above 5: the lid hint waits under "h2"
        {10, 20, 11, 1, true},
        {10, 98, 50, 1, true},
        {10, 120, 50, 1, true},  // held at 50
        {0, 20, 1, 11, false},   // a dry vessel counts the other counter, and gives no hint
        {0, 120, 1, 50, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.volume) + " mL, " + std::to_string(c.shakes) + " shakes");
        withAmeter(c.volume, [&](Env env, ClassClosure* ameter) {
            shakeTimes(env, ameter, c.shakes);
            EXPECT_TRUE(ids::AmeterStaticSlots::get_shake(ameter));
            EXPECT_EQ(ids::AmeterStaticSlots::get_shaking(ameter), c.shaking);
            EXPECT_EQ(ids::AmeterStaticSlots::get_shaking2(ameter), c.shaking2);
            EXPECT_EQ(hintPending(env), c.hint);
        });
    }
}

TEST(Ameter, TheHintWaitsOnlyWhileNoHelpIsShownOrGiven)
{
    // Help on screen, or the lid's help already given: no hint.
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant ? "helped" : "showing help");
        withAmeter(10, [&](Env env, ClassClosure* ameter) {
            ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
            if (variant)
                script::setIndexed(env, qorex::atomOrNull(ids::mainStaticSlots::get_helped(main)), 2u, script::toAtom(env, int32_t(1)));
            else
                ids::mainStaticSlots::set_whatHelp(main, script::newText(env, "Match"));
            shakeTimes(env, ameter, 20);
            EXPECT_EQ(ids::AmeterStaticSlots::get_shaking(ameter), 11);
            EXPECT_FALSE(hintPending(env));
        });
    }
}

TEST(Ameter, HeldUpsideDownTheAngleApproachesPi)
{
    withAmeter(10, [](Env env, ClassClosure* ameter) {
        double last = 0;
        for (int i = 0; i < 6; ++i) {
            feed(env, ameter, {0.02, -1, 0});
            const double angle = std::fabs(ids::AmeterStaticSlots::get_angle(ameter));
            EXPECT_TRUE(ids::AmeterBodies::static_HeadDown(env, ameter)) << i;
            EXPECT_GT(angle, last) << i;
            last = angle;
        }
        EXPECT_NEAR(last, M_PI, 0.03);
    });
}

} // namespace
} // namespace lab::test
