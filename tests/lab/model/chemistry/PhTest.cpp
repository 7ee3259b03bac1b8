// The states of chemicals by their melting and boiling points, the metals,
// and the liquid's pH from tables of dissolved components. No VM, no player.

#include "lab/model/chemistry/Ph.h"
#include "lab/model/chemistry/Phase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lab::chemistry {
namespace {

TEST(Phase, AtRoomTemperatureAndAtAnother)
{
    struct Case {
        double melting, boiling;
        Phase atRoom;
        double t;
        Phase atT;
    };
    const Case cases[] = {
        {0, 100, Phase::Liquid, -5, Phase::Solid},    // water
        {25, 100, Phase::Liquid, 25, Phase::Liquid},  // melting at 25 exactly is not above it
        {-10, 25, Phase::Liquid, 25.5, Phase::Gas},   // boiling at 25 exactly still liquid
        {97.8, 883, Phase::Solid, 900, Phase::Gas},   // sodium
        {-259, -253, Phase::Gas, -255, Phase::Liquid},
        {NAN, 100, Phase::Gas, 50, Phase::Gas},       // no melting point
        {-50, NAN, Phase::Gas, 0, Phase::Gas},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roomPhase(c.melting, c.boiling), c.atRoom) << c.melting << " " << c.boiling;
        EXPECT_EQ(phaseAt(c.melting, c.boiling, c.t), c.atT) << c.melting << " " << c.boiling << " at " << c.t;
    }
    EXPECT_EQ(code(Phase::Solute), 4);
    for (const char* metal : {"Na", "K", "Mn", "Ag"})
        EXPECT_TRUE(isMetal(metal)) << metal;
    for (const char* other : {"na", "NaCl", "I2", ""})
        EXPECT_FALSE(isMetal(other)) << other;
    EXPECT_TRUE(isNonMetal("I2"));
    EXPECT_FALSE(isNonMetal("I"));
}

TEST(Ph, SumsTheTermsOfEveryAcidAndBase)
{
    struct Case {
        const char* what;
        std::vector<DissolvedComponent> components;
        double ph;
    };
    const Case cases[] = {
        {"nothing dissolved", {}, 7},
        {"no constant set", {{1, 0, 0, 0, 0}}, 7},
        {"strong acid, 1 mol", {{1, 0, 0, 0, 1}}, 0},
        {"strong acid, 0.1 mol", {{0.1, 0, 0, 0, 1}}, std::log(10)},
        {"strong base", {{0.5, 0, 0, 2, 0}}, 14},
        {"weak acid", {{1, 0, 0.0001, 0, 0}}, -std::log(0.01)},
        {"weak base", {{4, 0.25, 0, 0, 0}}, 14},
        {"acid and base add up", {{1, 0, 0, 0, 1}, {1, 0, 0, 1, 0}}, 14},
        {"the first constant set decides", {{1, 1, 0, 0, 100}}, 14},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(phOf(c.components), c.ph, 1e-12) << c.what;
    EXPECT_TRUE(std::isnan(phOf(std::vector<DissolvedComponent> {{1, NAN, 0, 0, 1}})));   // NaN counts as set
}

} // namespace
} // namespace lab::chemistry
