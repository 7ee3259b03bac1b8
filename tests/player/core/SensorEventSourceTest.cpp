// The shared sensor sources: the registered list, the platform interval
// they keep, their start and stop, their release through the platform
// services object, and the accelerometer's muted rules.

#include "player/core/globals/SensorEventSource.h"

#include "player/core/globals/VirtualGlobals.h"
#include "player/core/globals/CTVirtualGlobals.h"
#include "tests/player/core/GlobalsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer {
namespace {

// A registered object as the source sees it: its interval and the status events it was sent.
struct Registrant final : SensorRegistrant {
    explicit Registrant(double interval = 100) : interval(interval) { }
    double requestedInterval() const override { return interval; }
    CorePlayer* sensorPlayer() const override { return nullptr; }
    void dispatchStatus(bool muted) override { statuses.push_back(muted); }
    void sourceGone() override { gone = true; }
    double interval;
    std::vector<bool> statuses;
    bool gone = false;
};

std::vector<std::string>* g_log = nullptr;

// An accelerometer source that records its platform hooks.
class RecordingSource final : public AccelerometerEventSource {
public:
    explicit RecordingSource(CTGlobals& globals) : AccelerometerEventSource(globals) { }
    ~RecordingSource() override { g_log->push_back("deleted"); }
    void start() override { g_log->push_back("start"); }
    void applyInterval() override { g_log->push_back("interval " + std::to_string(int64_t(minimumInterval()))); }
    void stop() override { g_log->push_back("stop"); }
};

SensorEventSource* makeRecording(CTGlobals& globals) { return new RecordingSource(globals); }

class SensorSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &log;
        globals = sandbox.start(false, false);
        globals->initialize();
        CTVirtualGlobals::setSensorSourceFactories(makeRecording, makeRecording);
    }
    void TearDown() override
    {
        globals->shutdown();
        CTVirtualGlobals::setSensorSourceFactories(nullptr, nullptr);
        globals->terminate();
        g_log = nullptr;
    }
    SensorEventSource& accelerometer() { return *globals->virtualGlobals()->accelerometerSource(); }

    std::vector<std::string> log;
    test::GlobalsSandbox sandbox;
    std::unique_ptr<CTGlobals> globals;
};

TEST_F(SensorSources, TheSmallestIntervalOfTheRegisteredObjectsIsThePlatformsAndTheLastToLeaveReleasesTheSource)
{
    SensorEventSource& source = accelerometer();
    EXPECT_EQ(source.minimumInterval(), SensorEventSource::kNoInterval);
    Registrant slow(200), fast(50), late(20);
    source.addSensorObject(&slow);
    EXPECT_EQ(log, (std::vector<std::string> {"interval 200", "start"}));
    source.addSensorObject(&fast);
    EXPECT_EQ(source.minimumInterval(), 50) << "a later, faster object lowers the interval as it registers";
    EXPECT_EQ(log, (std::vector<std::string> {"interval 200", "start", "interval 50"})) << "started once";
    source.recomputeInterval();
    EXPECT_EQ(source.minimumInterval(), 50);
    source.addSensorObject(&late);
    source.removeSensorObject(&fast);
    EXPECT_EQ(source.minimumInterval(), 20) << "a leaving object recomputes over the rest";
    ASSERT_EQ(source.count(), 2u);
    EXPECT_EQ(source.objectAt(0), &slow);
    EXPECT_EQ(source.objectAt(1), &late);
    source.removeSensorObject(&fast);   // not registered: nothing
    EXPECT_EQ(source.count(), 2u);
    source.removeSensorObject(&slow);
    log.clear();
    source.removeSensorObject(&late);
    // The accelerometer source is deleted by its release; nothing of it is touched after.
    EXPECT_EQ(log, (std::vector<std::string> {"interval 86400000", "stop", "deleted"}));
}

TEST_F(SensorSources, ASourceThatEndsFirstTellsItsObjects)
{
    Registrant stays;
    accelerometer().addSensorObject(&stays);
    // The process's services end (the globals' last shutdown) while the object is registered.
    globals->shutdown();
    EXPECT_TRUE(stays.gone);
    globals->initialize();
}

TEST_F(SensorSources, TheListGrowsPastItsFirstCapacityInOrder)
{
    SensorEventSource& source = accelerometer();
    std::vector<Registrant> objects(300);
    for (Registrant& r : objects)
        source.addSensorObject(&r);
    source.removeSensorObject(&objects[7]);
    ASSERT_EQ(source.count(), 299u);
    EXPECT_EQ(source.objectAt(6), &objects[6]);
    EXPECT_EQ(source.objectAt(7), &objects[8]);
    EXPECT_EQ(source.objectAt(298), &objects[299]);
    for (Registrant& r : objects)
        source.removeSensorObject(&r);
}

TEST_F(SensorSources, ASampleStartsEmptyAndIsCopiedInPlace)
{
    SensorEventSource& source = accelerometer();
    auto& sample = static_cast<AccelerometerEventInfo&>(*source.sample());
    EXPECT_TRUE(std::isnan(sample.timestamp) && std::isnan(sample.x));
    AccelerometerEventInfo reading;
    reading.timestamp = 40;
    reading.x = 0.5;
    reading.y = 1;
    reading.z = -0.25;
    source.storeSample(reading);
    EXPECT_EQ(source.sample(), &sample) << "one record, overwritten";
    EXPECT_EQ(sample.timestamp, 40);
    EXPECT_EQ(sample.z, -0.25);
    sample.reset();
    EXPECT_TRUE(std::isnan(sample.y));
}

TEST(SensorMuting, TheAdministratorsSettingDecidesTheAccelerometerBeforeThePlatform)
{
    const struct {
        const char* admin;
        bool muted;
    } cases[] = {
        { "", false },                       // unset: the platform has one
        { "MuteAccelerometer=1\n", true },
        { "MuteAccelerometer=0\n", false },
    };
    for (const auto& c : cases) {
        test::GlobalsSandbox sandbox(test::ConfigFiles {.admin = c.admin});
        auto globals = sandbox.start(false, false);
        globals->initialize();
        AccelerometerEventSource accelerometer(*globals);
        GeolocationEventSource geolocation(*globals);
        EXPECT_EQ(accelerometer.isMuted(), c.muted) << c.admin;
        EXPECT_FALSE(geolocation.isMuted()) << "the administrator's setting is the accelerometer's only";
        globals->shutdown();
        globals->terminate();
    }
}

} // namespace
} // namespace coreplayer
