// Which orientations the stage may take, by aspect, auto-orientation, the
// stage's orientation and the device family, before and after the stage is
// shown; whether content may turn by its aspect; the launch image's
// rotation codes.

#include "shell/controller/OrientationRules.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(OrientationRules, SupportedInterfaceOrientations)
{
    const struct {
        int32_t aspect;
        bool autoOrients;
        int32_t orientation;
        bool pad;
        bool stageLoaded;
        bool willReorientStatusBar;
        uint32_t mask;
    } cases[] = {
        // The stage shown (or a phone): the aspect's mask, a single one following the stage.
        { 1, false, 2, false, true, false, 4 },
        { 1, true, 2, false, true, false, 6 },
        { 1, false, 0, false, true, false, 2 },
        { 1, false, 1, false, true, false, 2 },
        { 1, false, 3, false, true, false, 8 },
        { 1, false, 4, false, true, false, 16 },
        { 1, false, 5, false, true, false, 2 },
        { 2, false, 0, false, true, false, 8 },
        { 2, false, 4, false, true, false, 16 },
        { 2, false, 1, false, true, false, 2 },
        { 2, true, 4, false, true, false, 24 },
        { 3, false, 0, false, true, false, 2 },
        { 3, false, 3, false, true, false, 8 },
        { 3, true, 3, false, true, false, 30 },
        { 0, true, 1, false, true, false, 0 },
        { 7, false, 1, false, true, false, 0 },
        // A phone before the stage is shown takes the same rules.
        { 1, false, 2, false, false, false, 4 },
        { 2, true, 1, false, false, false, 24 },
        // A pad before the stage is shown: both orientations of its aspect, even without auto-orientation.
        { 1, false, 2, true, false, false, 6 },
        { 2, false, 1, true, false, false, 24 },
        { 3, true, 2, true, false, false, 30 },
        { 3, false, 2, true, false, false, 4 },
        { 3, false, 0, true, false, false, 2 },
        { 9, true, 1, true, false, false, 0 },
        // A pad once the stage is shown: the phone's rules.
        { 1, false, 2, true, true, false, 4 },
        { 2, false, 4, true, true, false, 16 },
        // While the controller turns the status bar itself (systems below 8): none.
        { 3, true, 1, false, true, true, 0 },
        { 1, false, 2, true, false, true, 0 },
    };
    for (const auto& c : cases) {
        OrientationState state;
        state.aspectRatio = c.aspect;
        state.autoOrients = c.autoOrients;
        state.orientation = c.orientation;
        state.isPad = c.pad;
        state.stageLoaded = c.stageLoaded;
        state.willReorientStatusBar = c.willReorientStatusBar;
        EXPECT_EQ(supportedInterfaceOrientations(state), c.mask)
            << "aspect " << c.aspect << " auto " << c.autoOrients << " orientation " << c.orientation << " pad " << c.pad
            << " loaded " << c.stageLoaded << " status bar " << c.willReorientStatusBar;
    }
}

TEST(OrientationRules, AutorotationByAspectRatio)
{
    const struct {
        int32_t version;
        int32_t aspect;
        bool allowed[5];   // targets 0 to 4
    } cases[] = {
        { 20, 1, {true, true, true, true, true} },
        { 20, 2, {true, true, true, true, true} },
        { 21, 1, {true, true, true, false, false} },
        { 21, 2, {true, false, false, true, true} },
        { 21, 3, {true, true, true, true, true} },
        { 32, 0, {true, true, true, true, true} },
    };
    for (const auto& c : cases)
        for (int32_t target = 0; target <= 4; ++target)
            EXPECT_EQ(shouldAutorotateAsPerAspectRatio(c.version, c.aspect, target), c.allowed[target])
                << "version " << c.version << " aspect " << c.aspect << " target " << target;
}

TEST(OrientationRules, LaunchImageRotationCodes)
{
    // Rows: from 1 to 4; columns: to 1 to 4.
    const int32_t pad[4][4] = { {0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 0, 1}, {2, 3, 1, 0} };
    const int32_t phone[4][4] = { {0, 1, 2, 3}, {0, 1, 2, 3}, {1, 1, 1, 1}, {0, 1, 2, 3} };
    for (int32_t from = 1; from <= 4; ++from)
        for (int32_t to = 1; to <= 4; ++to) {
            EXPECT_EQ(launchImageRotationCode(true, from, to), pad[from - 1][to - 1]) << from << " to " << to;
            EXPECT_EQ(launchImageRotationCode(false, from, to), phone[from - 1][to - 1]) << from << " to " << to;
        }
    // Unknown orientations.
    EXPECT_EQ(launchImageRotationCode(true, 0, 3), 0);
    EXPECT_EQ(launchImageRotationCode(true, 2, 5), 0);
    EXPECT_EQ(launchImageRotationCode(false, 0, 5), 0);
    EXPECT_EQ(launchImageRotationCode(false, 3, 0), 1);
}

TEST(OrientationRules, AnglesAndMasks)
{
    const int32_t angles[] = {0, 0, 180, 90, 270, 0};
    const uint32_t masks[] = {0, 2, 4, 8, 16, 0};
    for (int32_t o = 0; o <= 5; ++o) {
        EXPECT_EQ(orientationAngle(o), angles[o]) << o;
        EXPECT_EQ(orientationMask(o), masks[o]) << o;
    }
    EXPECT_EQ(orientationMask(-1), 0u);
}

} // namespace
} // namespace shell
