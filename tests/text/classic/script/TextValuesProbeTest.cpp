// The values the text classes make for script code in numbers (a field's
// runs, a format's tab stops), with a collection at every allocation too:
// each one made must survive the making of the next ones, before the array
// that is returned holds them all.

#include "tests/text/classic/script/TextScriptRun.h"
#include "text/classic/script/TextNatives.h"
#include "tools/tvxprobe/Prober.h"

#include "gc/config/GCConfig.h"
#include "player/vm/toplevel/PlayerToplevel.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace coreplayer::test {
namespace {

class TextValuesProbeTest : public ::testing::TestWithParam<uint32_t> {
protected:
    qorex::tvxprobe::Prober m_prober {qorex::tvxprobe::PlayerProbe {false, GetParam()}};
};

// Seven runs: three formatted ranges with plain text around them.
TEST_P(TextValuesProbeTest, EveryRunOfAFieldKeepsItsRangeAndFormat)
{
    const std::string field = "new zolvo.text.TextField()..appendText(\"abcdefgh\")"
                              "..setTextFormat(new zolvo.text.TextFormat(null, 20), 1, 2)"
                              "..setTextFormat(new zolvo.text.TextFormat(null, 30), 3, 4)"
                              "..setTextFormat(new zolvo.text.TextFormat(null, 40), 5, 6).getTextRuns()";
    struct Case {
        const char* tail;
        const char* text;
    };
    const Case cases[] = {
        {".length", "7"},
        {".shift().beginIndex", "0"},
        {".shift().endIndex", "1"},
        {".shift().textFormat.size", "12"},
        {".slice(1, 2).pop().beginIndex", "1"},
        {".slice(1, 2).pop().textFormat.size", "20"},
        {".slice(3, 4).pop().endIndex", "4"},
        {".slice(3, 4).pop().textFormat.size", "30"},
        {".slice(5, 6).pop().textFormat.size", "40"},
        {".pop().beginIndex", "6"},
        {".pop().endIndex", "8"},
    };
    for (const Case& c : cases) {
        const std::string expression = field + c.tail;
        for (int run = 0; run < 3; ++run)
            expectProbeCases(m_prober, {{expression.c_str(), c.text}});
    }
}

// Stops past the range of the VM's small integers are number boxes. The
// probe's expressions cannot set a property, so the format is made and
// given its stops natively; its getter is the one script code reads.
TEST_P(TextValuesProbeTest, LargeTabStopsReadBackWhole)
{
    PlayerToplevel* top = m_prober.playerToplevel();
    ASSERT_NE(top, nullptr);
    TextFormatObject* format = TextFormatObject::create(top);
    const int32_t stops[] = {300000000, -300000000, 400000000, 72, 2000000000};
    format->record().setTabStops(stops, int32_t(std::size(stops)));
    for (int run = 0; run < 3; ++run) {
        qorex::OxmObject* read = format->get_tabStops();
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->getLengthProperty(), std::size(stops));
        for (uint32_t i = 0; i < std::size(stops); ++i)
            EXPECT_EQ(top->core()->atomToNumber(read->getUintProperty(i)), double(stops[i])) << "stop " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(CollectorModes, TextValuesProbeTest, ::testing::Values(0u, KKgc::GCConfig::kModeGreedy),
    [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param ? "Greedy" : "Default"; });

} // namespace
} // namespace coreplayer::test
