// zolvo.automation::Configuration: the launch's test-automation text from
// the process globals, and a device configuration that keeps nothing.

#include "player/core/globals/CTGlobals.h"
#include "tests/player/display/script/objects/DisplayWorld.h"
#include "tests/tools/tvxprobe/ProbeCases.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

TEST(Configuration, WithoutAnAutomationTextBothReadNull)
{
    // With no text in the globals the getter answers null, not an empty string, and does not
    // raise.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.automation.Configuration.testAutomationConfiguration", Kind::Returned, "null"},
        {"zolvo.automation.Configuration.deviceConfiguration", Kind::Returned, "null"},
        {"new zolvo.automation.Configuration()", Kind::Raised, "ArgumentError #2012"},
    });
}

TEST(Configuration, TheGlobalsTextAndADeviceConfigurationThatKeepsNothing)
{
    DisplayWorld::run([](DisplayWorld& w) {
        qorex::Atom configuration = w.playerClass("zolvo.automation.Configuration")->atom();
        // The two escaped bytes are one UTF-8 letter, so the read also checks that text outside
        // ASCII survives. The second escape ends at the t, which is no hex digit.
        w.player->globals().setTestAutomationConfiguration(std::string("suite=lab;\xc3\xa9tape=2"));
        EXPECT_EQ(w.text(w.get(configuration, "testAutomationConfiguration")), "suite=lab;\xc3\xa9tape=2");
        // Interned: the same string object on every read.
        EXPECT_EQ(w.get(configuration, "testAutomationConfiguration"), w.get(configuration, "testAutomationConfiguration"));
        // Taking the text away shows at the next read, so the getter must follow the globals and
        // not hold on to an earlier answer.
        w.player->globals().setTestAutomationConfiguration(std::nullopt);
        EXPECT_EQ(w.text(w.get(configuration, "testAutomationConfiguration")), "null");

        // The setter accepts the value without raising, and the next read is still null.
        w.set(configuration, "deviceConfiguration", w.str("portrait"));
        EXPECT_EQ(w.text(w.get(configuration, "deviceConfiguration")), "null");
    });
}

} // namespace
} // namespace coreplayer::test
