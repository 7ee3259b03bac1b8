// System's members through the script layer, its memory figures in 64 bits,
// and the fixed IME and constant classes of zolvo.system.

#include "player/host/system/MemoryFigures.h"
#include "tests/tools/tvxprobe/ProbeCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

TEST(System, MembersAndErrors)
{
    unsetenv("ZOLVO_ENABLE_EXIT");
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"new zolvo.system.System()", Kind::Raised, "ArgumentError #2012"},
        {"zolvo.system.System.exit(3)", Kind::Raised, "SecurityError #2018"},
        {"zolvo.system.System.vmVersion", Kind::Returned, "2.1 sec vortel"},
        {"zolvo.system.System.setClipboard(null)", Kind::Raised, "TypeError #2007"},
        {R"(zolvo.system.System.setClipboard("x"))", Kind::Returned, "undefined"},
        {"zolvo.system.System.useCodePage", Kind::Returned, "false"},
        {"zolvo.system.System.pauseForGCIfCollectionImminent(0.1)", Kind::Returned, "undefined"},
        {"zolvo.system.IME.isSupported", Kind::Returned, "false"},
        {"zolvo.system.IME.conversionMode", Kind::Returned, "null"},
        {"zolvo.system.IMEConversionMode.JAPANESE_KATAKANA_HALF", Kind::Returned, "JAPANESE_KATAKANA_HALF"},
        {"zolvo.system.ImageDecodingPolicy.ON_DEMAND", Kind::Returned, "onDemand"},
        {"zolvo.system.ApplicationInstallerMode.INSTALL_WITH_SHORTCUTS", Kind::Returned, "install_with_shortcuts"},
        {"zolvo.system.SecurityPrivilege.FILE_WRITE_RESOURCE", Kind::Returned, "fileWriteResource"},
        {"zolvo.system.SecurityPanel.SETTINGS_MANAGER", Kind::Returned, "settingsManager"},
        {"zolvo.system.TouchscreenType.STYLUS", Kind::Returned, "stylus"},
        {"zolvo.system.MessageChannelState.CLOSING", Kind::Returned, "closing"},
    });
}

// The figures of the probe's own heap: whole pages, the uint form equal
// below 4 GiB.
TEST(System, MemoryFiguresOfTheHeap)
{
    qorex::tvxprobe::Prober prober {qorex::tvxprobe::PlayerProbe {}};
    for (const char* member : {"totalMemoryNumber", "totalMemory", "freeMemory", "privateMemory"}) {
        SCOPED_TRACE(member);
        qorex::tvxrun::Outcome outcome = prober.evaluate(std::string("zolvo.system.System.") + member);
        ASSERT_EQ(outcome.kind, Kind::Returned) << outcome.text;
        double bytes = std::stod(outcome.text);
        EXPECT_EQ(std::fmod(bytes, 4096), 0);
        if (std::string(member) != "freeMemory") {
            EXPECT_GT(bytes, 0);
        }
    }
}

TEST(System, MemoryFiguresDoNotWrap)
{
    struct Case {
        PageHeapCounts counts;
        double total;
        double free;
    };
    const Case cases[] = {
        {{2048, 0, 0, 1024}, 4194304.0, 4194304.0},
        // 2^21 pages: 8 GiB, above a 32-bit product.
        {{uint32_t(1) << 22, 0, 0, uint32_t(1) << 21}, 8589934592.0, 8589934592.0},
        {{uint32_t(1) << 21, uint32_t(1) << 21, 0, 0}, 0.0, 17179869184.0},
        // More released and in use than held: 0, not a wrapped count.
        {{10, 0, 8, 5}, 20480.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.counts.totalMemoryBytes(), c.total);
        EXPECT_EQ(c.counts.freeMemoryBytes(), c.free);
    }
}

} // namespace
} // namespace coreplayer::test
