// The platform clocks on an installed manual clock, and the time-zone
// answers against zdump -v (tzdata) at each zone's transitions.

#include "base/Clock.h"
#include "base/fixedmath/PlatformTimeZone.h"
#include "base/fixedmath/PlatformTimer.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace base {
namespace {

// Installs a clock for the test and restores the system clock after.
class InstalledClock {
public:
    InstalledClock(const Clock& clock, uint64_t startMicros, int64_t wallOriginMicros = 0)
    {
        installPlatformClock(&clock, startMicros, wallOriginMicros);
    }
    ~InstalledClock() { installPlatformClock(nullptr); }
};

TEST(PlatformTimer, CountsFromTheStartStampRoundsAndWrapsBelowTwoToThe31)
{
    struct Case {
        uint64_t elapsedMicros;
        int32_t timer;
    };
    const uint64_t wrap = uint64_t(1) << 31;   // in ms
    const Case cases[] = {
        { 0, 0 }, { 499, 0 }, { 1500, 2 }, { 2500, 2 },   // lrint: halves to even
        { 2501, 3 }, { (wrap - 1) * 1000, int32_t(wrap - 1) }, { wrap * 1000, 0 },
        { wrap * 1000 + 1000, 1 }, { 3 * wrap * 1000 + 42000, 42 },
        { wrap * 1000 - 400, 0 },   // rounds up onto the wrap
    };
    for (const Case& c : cases)
        EXPECT_EQ(platformTimerFromMicros(c.elapsedMicros), c.timer) << c.elapsedMicros;

    ManualClock clock(9000000000000000ull);
    InstalledClock installed(clock, clock.nowMicros() - (wrap - 1000) * 1000, 1700000000123456);
    EXPECT_EQ(PlatformGetTimer(), int32_t(wrap - 1000));
    clock.advanceMillis(1500);
    EXPECT_EQ(PlatformGetTimer(), 500) << "continues from 0 after the wrap";
    EXPECT_EQ(PlatformGetMonotonicMicros(), 9000000000000000ull / 1000 + 1500000);
    EXPECT_DOUBLE_EQ(PlatformGetCurrentTimeMs(), (1700000000123456.0 + 9000000000000000.0 / 1000 + 1500000) / 1000);
}

TEST(PlatformTimer, TheFirstReadingTakesTheStampAndStartsNearZero)
{
    ManualClock clock(123456789000ull);
    InstalledClock installed(clock, 0);
    EXPECT_EQ(PlatformGetTimer(), 0);
    EXPECT_EQ(PlatformGetStartTimeMicros(), 123456789u);
    clock.advanceMillis(7);
    EXPECT_EQ(PlatformGetTimer(), 7);
    EXPECT_EQ(PlatformGetStartTimeMicros(), 123456789u);
}

// The system wall clock, within a generous second of CLOCK_REALTIME.
TEST(PlatformTimer, WallTimeFollowsTheRealtimeClock)
{
    double ms = PlatformGetCurrentTimeMs();
    double real = double(wallMillis());
    EXPECT_NEAR(ms, real, 1000.0);
}

// One line of zdump -v: the UT instant and the zone's state from it on.
struct Transition {
    int64_t utcSeconds;
    bool isDst;
    int64_t gmtoffSeconds;
};

std::vector<Transition> zdumpTransitions(const char* zone, int year)
{
    std::string command = "zdump -v -c " + std::to_string(year) + "," + std::to_string(year + 1) + " " + zone;
    std::vector<Transition> out;
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    if (!pipe)
        return out;
    char line[512];
    while (fgets(line, sizeof(line), pipe)) {
        // "<zone>  Sun Mar 26 00:59:59 2023 UT = ... isdst=0 gmtoff=3600"
        char month[8], weekday[8];
        int day, hour, minute, second, y, isdst;
        long gmtoff;
        const char* at = line + std::string(zone).size();
        if (sscanf(at, " %7s %7s %d %d:%d:%d %d UT", weekday, month, &day, &hour, &minute, &second, &y) != 7)
            continue;
        const char* state = std::strstr(line, "isdst=");
        if (!state || sscanf(state, "isdst=%d gmtoff=%ld", &isdst, &gmtoff) != 2)
            continue;
        static const char* kMonths[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
        int m = 0;
        while (m < 12 && std::string(month) != kMonths[m])
            ++m;
        struct tm utc = {};
        utc.tm_year = y - 1900;
        utc.tm_mon = m;
        utc.tm_mday = day;
        utc.tm_hour = hour;
        utc.tm_min = minute;
        utc.tm_sec = second;
        out.push_back({ int64_t(timegm(&utc)), isdst != 0, gmtoff });
    }
    qx::test::closeToolOutput(pipe);
    return out;
}

TEST(PlatformTimeZone, AgreesWithZdumpInSummerAndWinter)
{
    if (qx::test::shell("zdump --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zdump (tzdata) is not installed";
    const char* saved = std::getenv("TZ");
    std::string savedTz = saved ? saved : "";
    for (const char* zone : { "Europe/Zurich", "America/New_York", "Australia/Lord_Howe" }) {
        std::vector<Transition> transitions = zdumpTransitions(zone, 2023);
        // Two changes a year, each as its last second before and first after.
        ASSERT_EQ(transitions.size(), 4u) << zone;
        setenv("TZ", zone, 1);
        bool sawSummer = false, sawWinter = false;
        for (size_t i = 0; i < transitions.size(); ++i) {
            const Transition& t = transitions[i];
            double expectedDst = t.isDst ? 3600000.0 : 0.0;
            // Lines come in pairs: the old state's last second (it held the
            // day before too), then the new state's first (it holds a day later).
            int64_t dayAway = i % 2 == 0 ? -86400 : 86400;
            for (int64_t seconds : { t.utcSeconds, t.utcSeconds + dayAway }) {
                double ms = double(seconds) * 1000.0 + 250.0;
                EXPECT_EQ(PlatformGetDaylightSavingOffset(ms), expectedDst) << zone << " " << seconds;
                EXPECT_EQ(PlatformGetTimeZoneOffset(ms), double(t.gmtoffSeconds) * 1000.0 - expectedDst)
                    << zone << " " << seconds;
            }
            (t.isDst ? sawSummer : sawWinter) = true;
        }
        EXPECT_TRUE(sawSummer && sawWinter) << zone;
    }
    // The hour rule on the 30-minute zone: standard +10:30 reads +10:00 in summer.
    setenv("TZ", "Australia/Lord_Howe", 1);
    const double january = 1673740800000.0;   // 2023-01-15 00:00 UTC
    EXPECT_EQ(PlatformGetDaylightSavingOffset(january), 3600000.0);
    EXPECT_EQ(PlatformGetTimeZoneOffset(january), 36000000.0);
    EXPECT_EQ(PlatformGetTimeZoneOffset(std::nan("")), 0.0);
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
} // namespace base
