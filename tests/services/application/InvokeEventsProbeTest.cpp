// An invoke's argument Array, made with a collection at every allocation
// too: each launch text's string must survive the making of the next ones.

#include "services/application/InvokeEvents.h"
#include "tools/tvxprobe/Prober.h"

#include "gc/config/GCConfig.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

// Builds an invoke's argument Array from twelve optional texts and reads back each element, once
// in the collector's default mode and once in greedy mode. The mode is the test parameter and goes
// into the Prober, whose player serves the three passes of a test.
class InvokeEventsProbeTest : public ::testing::TestWithParam<uint32_t> {
protected:
    qorex::tvxprobe::Prober m_prober {qorex::tvxprobe::PlayerProbe {false, GetParam()}};
};

TEST_P(InvokeEventsProbeTest, EveryLaunchTextKeepsItsString)
{
    PlayerToplevel* top = m_prober.playerToplevel();
    ASSERT_NE(top, nullptr);
    std::vector<std::optional<std::string>> arguments;
    // Entry 5 has no text, so a null sits between strings: it must become the null atom, not a
    // string, and must not shift its neighbours.
    for (int i = 0; i < 12; ++i)
        arguments.push_back(i == 5 ? std::nullopt : std::optional<std::string>("launch text number " + std::to_string(i)));
    for (int run = 0; run < 3; ++run) {
        auto* array = qorex::atomPointer<qorex::OxmObject>(newArgumentArray(*top, arguments));
        ASSERT_EQ(array->getLengthProperty(), arguments.size());
        for (uint32_t i = 0; i < arguments.size(); ++i) {
            const qorex::Atom value = array->getUintProperty(i);
            if (!arguments[i]) {
                EXPECT_EQ(value, qorex::kNullObjectAtom) << "argument " << i;
                continue;
            }
            qorex::StringUtf8Copy text(top->core()->atomToString(value));
            EXPECT_EQ(std::string(text.data(), size_t(text.length())), *arguments[i]) << "argument " << i;
        }
    }
}

// The name tells zero from nonzero alone. A third mode would need its own name here, as gtest
// requires the names within a suite to differ.
INSTANTIATE_TEST_SUITE_P(CollectorModes, InvokeEventsProbeTest, ::testing::Values(0u, KKgc::GCConfig::kModeGreedy),
    [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param ? "Greedy" : "Default"; });

} // namespace
} // namespace coreplayer::test
