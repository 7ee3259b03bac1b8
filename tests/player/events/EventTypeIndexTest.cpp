// The constant-string indexes events code classifies types by name the
// strings they stand for, and the touch and gesture ranges hold exactly
// the types counted as such.

#include "player/events/types/EventTypeIndex.h"
#include "player/vm/oxmcore/PlayerConstantStrings.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

TEST(EventTypeIndex, IndexesNameTheirConstantStrings)
{
    const char* const* texts = playerConstantStringTexts();
    namespace t = eventtype;
    const std::pair<int32_t, const char*> named[] = {
        {t::kActivate, "activate"}, {t::kAdded, "added"}, {t::kAddedToStage, "addedToStage"},
        {t::kComplete, "complete"}, {t::kDeactivate, "deactivate"}, {t::kEnterFrame, "enterFrame"},
        {t::kExitFrame, "exitFrame"}, {t::kError, "error"}, {t::kFrameConstructed, "frameConstructed"},
        {t::kFrameLabel, "frameLabel"}, {t::kInit, "init"}, {t::kIoError, "ioError"},
        {t::kUncaughtError, "uncaughtError"}, {t::kLink, "link"}, {t::kNetStatus, "netStatus"},
        {t::kProgress, "progress"}, {t::kRemoved, "removed"}, {t::kRemovedFromStage, "removedFromStage"},
        {t::kRender, "render"}, {t::kSecurityError, "securityError"}, {t::kStatus, "status"},
        {t::kTextInput, "textInput"}, {t::kTimer, "timer"}, {t::kUnload, "unload"}, {t::kUpdate, "update"}, {t::kOpen, "open"},
        {t::kHttpStatus, "httpStatus"}, {t::kAsyncError, "asyncError"}, {t::kAllComplete, "allComplete"},
        {t::kHttpResponseStatus, "httpResponseStatus"}, {t::kThrottle, "throttle"},
    };
    for (auto [index, text] : named)
        EXPECT_STREQ(texts[index], text) << index;

    std::string touch, gesture;
    for (int32_t i = 0; i < 555; ++i) {
        if (t::isTouchType(i))
            touch += std::string(texts[i]) + " ";
        if (t::isGestureType(i))
            gesture += std::string(texts[i]) + " ";
    }
    EXPECT_EQ(touch, "proximityBegin proximityEnd proximityMove proximityOut proximityOver proximityRollOut proximityRollOver "
                     "touchBegin touchEnd touchMove touchOver touchOut touchRollOver touchRollOut touchTap ");
    EXPECT_EQ(gesture, "gestureZoom gesturePan gestureRotate gestureTwoFingerTap gesturePressAndTap gestureSwipe ");
}

} // namespace
} // namespace coreplayer::test
