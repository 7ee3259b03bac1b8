// Capabilities.touchscreenType from the device's touchscreen kind, and the
// class object's one support object.

#include "player/system/script/CapabilitiesClass.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/CapabilitiesIds.h"
#include "tests/player/display/script/objects/DisplayWorld.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "tools/tvxprobe/Prober.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

// Sets the touchscreen variable for one scope. The environment belongs to the whole process, so
// the destructor unsets the variable to keep one case from leaking into the next; it does not
// bring back a value that was there before.
class ScopedTouchscreen {
public:
    explicit ScopedTouchscreen(const char* value)
    {
        // A null value removes the variable, which lets a table test the unset device apart from
        // one that says 0.
        if (value)
            setenv("ZOLVO_TOUCHSCREEN", value, 1);
        else
            unsetenv("ZOLVO_TOUCHSCREEN");
    }
    ~ScopedTouchscreen() { unsetenv("ZOLVO_TOUCHSCREEN"); }
};

TEST(CapabilitiesSupport, TouchscreenTypeFollowsTheDeviceKind)
{
    // Only 1 and 2 name a kind. 0, a number beyond them, a negative one and text with a trailing
    // letter, such as 1x, read as none.
    const struct {
        const char* setting;
        const char* type;
    } cases[] = {
        {nullptr, "none"},
        {"0", "none"},
        {"1", "finger"},
        {"2", "stylus"},
        {"7", "none"},
        {"-1", "none"},
        {"1x", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        // Must stand before the probe runs, since the player reads the variable while it is being
        // made.
        ScopedTouchscreen touchscreen(c.setting);
        qorex::tvxprobe::test::expectPlayerOutcomes({
            {"zolvo.system.Capabilities.touchscreenType", Kind::Returned, c.type},
            {"zolvo.system.Capabilities.hasPrinting", Kind::Returned, "false"},
        });
    }
}

// A player of the platform reads the setting when it is made.
TEST(CapabilitiesSupport, PlayerAnswersItsOwnKind)
{
    // The number is kept as given even when it names no kind: 7 stays 7 on the player, and only
    // the script's text falls back to none.
    const struct {
        const char* setting;
        int32_t kind;
        const char* type;
    } cases[] = {{"1", 1, "finger"}, {"2", 2, "stylus"}, {"7", 7, "none"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        ScopedTouchscreen touchscreen(c.setting);
        DisplayWorld::run([&](DisplayWorld& w) {
            // The player exists by now, so with the variable cleared both reads below have to come
            // from what the player kept.
            unsetenv("ZOLVO_TOUCHSCREEN");
            EXPECT_EQ(w.player->touchscreenType(), c.kind);
            qorex::Atom capabilities = w.playerClass("zolvo.system.Capabilities")->atom();
            EXPECT_EQ(w.text(w.get(capabilities, "touchscreenType")), c.type);
        });
    }
}

qorex::CapabilitiesClass* capabilitiesOf(qorex::tvxprobe::Prober& prober)
{
    // The cast is unchecked and rests on the id alone, so the id and the class must stay a pair.
    return static_cast<qorex::CapabilitiesClass*>(
        prober.playerToplevel()->playerClass(qorex::scriptblocks::player::classes::Capabilities::id));
}

TEST(CapabilitiesSupport, MadeOncePerClassObjectBeforeAnyGetter)
{
    ScopedTouchscreen touchscreen("2");
    qorex::tvxprobe::Prober prober {qorex::tvxprobe::PlayerProbe {}};
    qorex::CapabilitiesClass* cls = capabilitiesOf(prober);
    ASSERT_NE(cls, nullptr);
    qorex::CapabilitiesSupport* support = cls->capabilitiesSupport();
    ASSERT_NE(support, nullptr) << "made with the class object";
    // touchscreenType comes twice so that a repeated read is checked as well as a first one.
    for (const char* getter : {"touchscreenType", "hasPrinting", "touchscreenType"}) {
        std::string expression = std::string("zolvo.system.Capabilities.") + getter;
        EXPECT_EQ(prober.evaluate(expression).kind, Kind::Returned) << getter;
        EXPECT_EQ(capabilitiesOf(prober), cls);
        EXPECT_EQ(cls->capabilitiesSupport(), support) << "kept after " << getter;
    }
    EXPECT_EQ(prober.evaluate("zolvo.system.Capabilities.touchscreenType").text, "stylus");
}

} // namespace
} // namespace coreplayer::test
