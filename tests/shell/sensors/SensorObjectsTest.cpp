// Accelerometer objects made by script over the stand-in device, on the
// test player's manual clock: a "status" listener alone registers the
// object with the shared source but starts no timer; objects asking 200
// and then 50 ms make the platform interval 50 whatever order they register
// in, and each object dispatches no faster than it asked while the device
// samples every 50 ms.

#include "shell/sensors/StandInSensors.h"

#include "player/core/globals/VirtualGlobals.h"
#include "player/core/intervals/IntervalMgr.h"
#include "player/core/globals/SensorEventSource.h"
#include "tests/player/display/script/objects/DisplayWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace shell {
namespace {

using coreplayer::test::DisplayWorld;
using coreplayer::test::PlayerFixture;

TEST(SensorObjects, StatusAloneRegistersAndEachObjectKeepsItsOwnPace)
{
    StandInSensors device;
    PlayerFixture fixture;
    coreplayer::TestPlayer* player = fixture.makePlayer();
    coreplayer::PlayerEntryGuard::enter(*player, [&] {
        DisplayWorld w(player);
        double now = 0;
        const qorex::Atom quiet = w.listener([](coreplayer::EventObject*) { });
        const qorex::Atom watcher = w.make("zolvo.sensors.Accelerometer");
        w.call(watcher, "addEventListener", {w.str("status"), quiet});
        coreplayer::VirtualGlobals* services = player->globals().virtualGlobals();
        coreplayer::SensorEventSource* source = services ? services->accelerometerSource() : nullptr;
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->count(), 1u) << "a status listener registers the object";
        EXPECT_EQ(player->intervals()->count(), 0u) << "but starts no timer";

        // Two objects asking 200 and 50 ms before they listen, each with an
        // "update" listener: the later, faster one sets the platform's pace.
        std::vector<double> heard[2];
        qorex::Atom objects[2];
        const double asked[2] = {200, 50};
        for (int i = 0; i < 2; ++i) {
            objects[i] = w.make("zolvo.sensors.Accelerometer");
            w.call(objects[i], "setRequestedUpdateInterval", {w.num(asked[i])});
            w.call(objects[i], "addEventListener", {w.str("update"), w.listener([&heard, &now, i](coreplayer::EventObject*) {
                heard[i].push_back(now);
            })});
        }
        EXPECT_EQ(source->count(), 3u);
        EXPECT_EQ(source->minimumInterval(), 50) << "the platform interval is the smallest asked";
        EXPECT_EQ(player->intervals()->count(), 2u);

        // Two seconds in 10 ms steps: the device samples, then the timers run.
        for (int step = 1; step <= 200; ++step) {
            now = step * 10.0;
            fixture.setMs(now);
            device.advanceTo(now);
            player->intervals()->framePass();
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_GE(heard[i].size(), 2u) << asked[i];
            EXPECT_LE(heard[i].size(), size_t(2000 / asked[i]) + 1) << asked[i];
            for (size_t k = 1; k < heard[i].size(); ++k)
                EXPECT_GE(heard[i][k] - heard[i][k - 1], asked[i]) << asked[i] << " ms object, update " << k;
        }
        EXPECT_GE(heard[1].size(), 3 * heard[0].size()) << "the 50 ms object hears about four times as often";
    });
    delete player;
}

} // namespace
} // namespace shell
