// The Linux sources over the stand-in device: the accelerometer's sign and
// orientation, its user mute, and the geolocation's permission states and
// status events.

#include "shell/sensors/LinuxSensorSources.h"

#include "player/session/replay/SensorInputLines.h"

#include "player/core/globals/VirtualGlobals.h"
#include "tests/player/core/GlobalsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace shell {
namespace {

using coreplayer::AccelerometerEventInfo;

// Keeps each status it is sent, in order, so a test can check both the values and how many
// arrived.
struct Registrant final : coreplayer::SensorRegistrant {
    double requestedInterval() const override { return 100; }
    coreplayer::CorePlayer* sensorPlayer() const override { return nullptr; }
    void dispatchStatus(bool muted) override { statuses.push_back(muted); }
    void sourceGone() override { }
    std::vector<bool> statuses;
};

// Gives each test running globals and a device. The sources are locals of the test bodies, so they
// are destroyed before TearDown shuts the globals down.
class LinuxSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        globals = sandbox.start(false, false);
        globals->initialize();
    }
    void TearDown() override
    {
        globals->shutdown();
        globals->terminate();
    }
    // Members are destroyed in reverse order, so the sandbox outlives the globals it started.
    coreplayer::test::GlobalsSandbox sandbox;
    std::unique_ptr<coreplayer::CTGlobals> globals;
    StandInSensors device;
};

// All three axes change sign first, then x and y turn with the orientation while z stays at -0.75.
// For orientation 3, px = 0.25 and py = -0.5 give x = py = -0.5 and y = -px = -0.25. The readings
// are exact binary fractions, so plain equality holds.
TEST_F(LinuxSources, TheEventCarriesTheNegatedReadingTurnedByTheOrientation)
{
    const struct {
        uint32_t orientation;
        double x, y, z;
    } cases[] = {
        // The platform reads (0.25, -0.5, 0.75).
        { 1, -0.25, 0.5, -0.75 },   // default: (-px, -py, -pz)
        { 2, 0.25, -0.5, -0.75 },   // upside down: (px, py, -pz)
        { 3, -0.5, -0.25, -0.75 },  // rotated right: (py, -px, -pz)
        { 4, 0.5, 0.25, -0.75 },    // rotated left: (-py, px, -pz)
        { 0, -0.25, 0.5, -0.75 },   // unknown: as default
    };
    for (const auto& c : cases) {
        // Set before the source is built and the reading delivered, so the row holds whichever of
        // the two moments reads the orientation.
        device.setOrientation(c.orientation);
        LinuxAccelerometerSource source(*globals, device);
        source.deliverReading({0.25, -0.5, 0.75}, 1000);
        const AccelerometerEventInfo& sample = source.accelerometerSample();
        EXPECT_EQ(sample.timestamp, 1000);
        EXPECT_EQ(sample.x, c.x) << c.orientation;
        EXPECT_EQ(sample.y, c.y) << c.orientation;
        EXPECT_EQ(sample.z, c.z) << c.orientation;
    }
}

// The setting changes after the source exists and nothing notifies it, so an answer cached at
// construction would fail here.
TEST_F(LinuxSources, TheUserDefaultMutesTheAccelerometer)
{
    LinuxAccelerometerSource source(*globals, device);
    EXPECT_FALSE(source.isMuted());
    device.setAccelerometerMutedByUser(true);
    EXPECT_TRUE(source.isMuted());
}

// Both registrants join before the first answer, because that report is the one made without a
// change of state. The second one's full sequence is true (denied), false (in use), true (failure
// 1), false (next fix).
TEST_F(LinuxSources, TheFirstAnswerIsAlwaysReportedAndLaterOnesOnlyWhenTheStateChanges)
{
    LinuxGeolocationSource source(*globals, device);
    EXPECT_TRUE(source.isMuted()) << "not authorised yet";
    Registrant first, second;
    source.addSensorObject(&first);
    source.addSensorObject(&second);
    // Denied at the first answer: muted already, reported all the same.
    source.authorizationChanged(LocationAuthorization::Denied);
    EXPECT_EQ(first.statuses, std::vector<bool> {true});
    EXPECT_EQ(second.statuses, std::vector<bool> {true});
    source.authorizationChanged(LocationAuthorization::Denied);
    EXPECT_EQ(first.statuses.size(), 1u) << "no change, not forced";
    source.authorizationChanged(LocationAuthorization::WhenInUse);
    EXPECT_EQ(first.statuses, (std::vector<bool> {true, false}));
    EXPECT_FALSE(source.isMuted());
    // A fix fills the sample; a denial clears it and mutes.
    source.locationUpdate({47.37, 8.54, std::nullopt}, 500);
    EXPECT_EQ(source.geolocationSample().latitude, 47.37);
    EXPECT_EQ(source.geolocationSample().verticalAccuracy, -1) << "no altitude";
    source.locationFailed(1);
    // NaN marks a cleared sample; it compares unequal even to itself, hence isnan instead of
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(source.geolocationSample().timestamp));
    EXPECT_EQ(second.statuses, (std::vector<bool> {true, false, true}));
    // Another failure only clears the sample.
    source.locationUpdate({1, 2, 3.0}, 600);
    source.locationFailed(0);
    EXPECT_TRUE(std::isnan(source.geolocationSample().latitude));
    EXPECT_EQ(second.statuses.size(), 4u) << "the fix unmuted it once more, the other failure did nothing";
    // The registrants are declared after the source and so die before it; removing them keeps it
    // from being left with pointers to dead objects.
    source.removeSensorObject(&first);
    source.removeSensorObject(&second);
}

// Two or three numeric fields are accepted, none empty. Latitude 91 and longitude 180.5 fall
// outside the ranges of 90 and 180 degrees either side of zero.
TEST(GeoPosition, ParsesLatitudeLongitudeAndAnOptionalAltitude)
{
    const struct {
        const char* text;
        bool ok;
        double latitude, longitude;
        bool altitude;
    } cases[] = {
        { "47.37,8.54", true, 47.37, 8.54, false },
        { "-33.9,151.2,58", true, -33.9, 151.2, true },
        { "91,0", false, 0, 0, false },
        { "0,180.5", false, 0, 0, false },
        { "47.37", false, 0, 0, false },
        { "1,2,3,4", false, 0, 0, false },
        { "a,b", false, 0, 0, false },
        { "1,,2", false, 0, 0, false },
    };
    for (const auto& c : cases) {
        // A new position for each row, so the altitude parsed in one cannot show up in the next.
        coreplayer::GeoPosition fix;
        EXPECT_EQ(coreplayer::parseGeoPosition(std::string(c.text), fix), c.ok) << c.text;
        // The zeros in the refused rows are only fillers; what a failed parse leaves in the
        // position is not checked.
        if (!c.ok)
            continue;
        EXPECT_EQ(fix.latitude, c.latitude) << c.text;
        EXPECT_EQ(fix.longitude, c.longitude) << c.text;
        // Only the presence of an altitude is compared, not its value (58 in the second row).
        EXPECT_EQ(fix.altitude.has_value(), c.altitude) << c.text;
    }
}

} // namespace
} // namespace shell
