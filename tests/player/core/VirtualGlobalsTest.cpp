/*
 * Checks how long the services object reached through the globals lives and how it caches its
 * sensor sources. The first test nests two initialize calls and two shutdown calls, and expects
 * the object to appear with the first initialize and go with the last shutdown. The second swaps
 * in counting sources through static factories and reads the live count after each release, so
 * deletion is observed directly. Both end with terminate after the last shutdown.
 */
#include "player/core/globals/VirtualGlobals.h"

#include "player/core/globals/CTVirtualGlobals.h"
#include "player/core/globals/SensorEventSource.h"
#include "tests/player/core/GlobalsFixture.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

// Nothing resets this between tests, so a test that makes sources must bring it back to 0 for its
// exact counts to hold.
int g_liveSources = 0;

class CountedSource final : public AccelerometerEventSource {
public:
    explicit CountedSource(CTGlobals& globals) : AccelerometerEventSource(globals) { ++g_liveSources; }
    ~CountedSource() override { --g_liveSources; }
};

SensorEventSource* makeCounted(CTGlobals& globals)
{
    return new CountedSource(globals);
}

TEST(CTVirtualGlobals, LivesFromTheFirstInitializeToTheLastShutdownWithThePublishedGlobals)
{
    test::GlobalsSandbox sandbox;
    auto globals = sandbox.start(false, false);
    EXPECT_EQ(globals->virtualGlobals(), nullptr);
    globals->initialize();
    globals->initialize();
    VirtualGlobals* services = globals->virtualGlobals();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(CTGlobals::current(), globals.get());
    EXPECT_EQ(&services->globals(), globals.get());
    EXPECT_TRUE(services->isAccelerometerSupported());
    EXPECT_TRUE(services->isGeolocationSupported());
    // The screen DPI is the globals' setting, both ways.
    EXPECT_EQ(services->getScreenDPI(), 72);
    services->setScreenDPI(326);
    EXPECT_EQ(globals->settings().screenDPI, 326);
    // Balances only the second initialize, so the same services pointer must still be published
    // afterwards.
    globals->shutdown();
    EXPECT_EQ(globals->virtualGlobals(), services);
    globals->shutdown();
    EXPECT_EQ(globals->virtualGlobals(), nullptr);
    EXPECT_EQ(CTGlobals::current(), nullptr);
    globals->terminate();
}

TEST(CTVirtualGlobals, KeepsTheGeolocationSourceAndReleasesTheAccelerometer)
{
    test::GlobalsSandbox sandbox;
    auto globals = sandbox.start(false, false);
    globals->initialize();
    VirtualGlobals* services = globals->virtualGlobals();
    EXPECT_EQ(services->accelerometerSource(), nullptr) << "no stand-in sources installed";
    // The null answer above must not stick: the same services object is asked again and now makes
    // a source. One factory fills both slots, so the geolocation source is counted too.
    CTVirtualGlobals::setSensorSourceFactories(makeCounted, makeCounted);
    SensorEventSource* accelerometer = services->accelerometerSource();
    SensorEventSource* geolocation = services->geolocationSource();
    ASSERT_TRUE(accelerometer && geolocation);
    EXPECT_EQ(services->accelerometerSource(), accelerometer) << "cached";
    EXPECT_EQ(g_liveSources, 2);
    // Releasing geolocation leaves the object alive and cached, so the count stays 2; the
    // accelerometer's release below drops it to 1.
    services->releaseSource(geolocation);
    EXPECT_EQ(g_liveSources, 2);
    EXPECT_EQ(services->geolocationSource(), geolocation);
    services->releaseSource(accelerometer);
    EXPECT_EQ(g_liveSources, 1);
    EXPECT_NE(services->accelerometerSource(), nullptr) << "made again";
    EXPECT_EQ(g_liveSources, 2);
    // The last shutdown deletes what is cached.
    globals->shutdown();
    EXPECT_EQ(g_liveSources, 0);
    // The factories are static and outlive these globals; left installed, they would break a later
    // check that expects no source.
    CTVirtualGlobals::setSensorSourceFactories(nullptr, nullptr);
    globals->terminate();
}

} // namespace
} // namespace coreplayer
