// The compiled methods of the video classes: the Video constructor, the
// package function that rescans the cameras, and the clamping setters of
// the stream settings.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "player/events/EventNatives.h"
#include "media/capture/script/camera/CameraNatives.h"
#include "player/video/script/VideoNatives.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/Camera.h"
#include "scriptblocks/player/classes/H264VideoStreamSettings.h"
#include "scriptblocks/player/classes/Video.h"
#include "scriptblocks/player/classes/VideoStreamSettings.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

// Caps width and height separately, so limiting one side does not scale the other.
constexpr int32_t kMaxSide = 1920;
constexpr double kMaxFps = 60;
constexpr int32_t kMaxKeyFrameInterval = 300;

constexpr const char* kProfiles[] = { "baseline", "main" };
// Level "1" is absent here and is accepted by a test of its own in setProfileLevel.
constexpr const char* kLevels[] = { "1b", "1.1", "1.2", "1.3", "2", "2.1", "2.2", "3", "3.1", "3.2", "4", "4.1", "4.2",
                                    "5", "5.1" };

// A value above 0 or exactly -1 stays, any other becomes 1; then the cap.
int32_t positiveOrUnset(int32_t value, int32_t cap) { return std::min(value > 0 || value == -1 ? value : 1, cap); }

String* constant(script::Env env, const char* text) { return CoreStrings::of(env.core()).internConstantString(text); }

// Compares against each name in turn. The caller rules out a null value first.
bool isOneOf(String* value, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (String::equalsLatin1(value, names[i], int32_t(std::strlen(names[i]))))
            return true;
    return false;
}

// Does not return, so the checks that call it need no return of their own, and nothing after them
// runs for a refused value.
[[noreturn]] void refuseValue(script::Env env, const char* parameter)
{
    env.toplevel()->throwArgumentError(kNotAcceptedValue, constant(env, parameter));
}

} // namespace

// The native ctor runs first: it checks the size and sets up the display node, so a bad size
// raises its error before the base constructor is reached.
void VideoBodies::instanceInit(script::Env env, VideoObject* self, int32_t width, int32_t height)
{
    self->ctor(width, height);
    eb::constructBase(env, self, {});
}

void PlayerScriptBodies::scanHardware(script::Env env, OxmObject*)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    // The camera class is looked up through the calling environment's toplevel, so the scan runs
    // on that toplevel's class object; the receiver is ignored.
    static_cast<CameraClass*>(top->playerClass(classes::Camera::id))->_scanHardware();
}

// ---- VideoStreamSettings ----

String* VideoStreamSettingsBodies::get_codec(script::Env env, OxmObject*) { return constant(env, "Sorenson"); }

void VideoStreamSettingsBodies::setMode(script::Env, OxmObject* self, int32_t width, int32_t height, double fps)
{
    using S = VideoStreamSettingsSlots;
    // For example, 640 stays 640, 4000 becomes 1920, 0 and -5 become 1, and -1 is stored as it is.
    S::set__width(self, positiveOrUnset(width, kMaxSide));
    S::set__height(self, positiveOrUnset(height, kMaxSide));
    // NaN has to be caught here, because std::min(fps, 60) would return it unchanged and store it.
    // Otherwise -1 stays, -0.5 becomes 0 and 75 becomes 60. Unlike the sides, a rate of 0 is kept.
    if (std::isnan(fps) || (fps < 0 && fps != -1))
        fps = 0;
    S::set__fps(self, std::min(fps, kMaxFps));
}

void VideoStreamSettingsBodies::setQuality(script::Env, OxmObject* self, int32_t bandwidth, int32_t quality)
{
    using S = VideoStreamSettingsSlots;
    // -1 is kept for both values and anything lower becomes 0. Bandwidth has no upper cap, while
    // quality stops at 100: 150 is stored as 100.
    S::set__bandwidth(self, bandwidth < -1 ? 0 : bandwidth);
    S::set__quality(self, quality < -1 ? 0 : std::min(quality, 100));
}

void VideoStreamSettingsBodies::setKeyFrameInterval(script::Env, OxmObject* self, int32_t keyFrameInterval)
{
    // 0 becomes 1, 1000 becomes 300 and -1 stays.
    VideoStreamSettingsSlots::set__keyFrameInterval(self, positiveOrUnset(keyFrameInterval, kMaxKeyFrameInterval));
}

// ---- H264VideoStreamSettings ----

String* H264VideoStreamSettingsBodies::get_codec(script::Env env, OxmObject*) { return constant(env, "H264Avc"); }

// Both arguments are checked before either slot is written, so a refused call leaves the earlier
// pair intact. The profile goes first: with a bad profile and a null level, the error is about the
// profile.
void H264VideoStreamSettingsBodies::setProfileLevel(script::Env env, OxmObject* self, String* profile, String* level)
{
    if (!profile)
        env.toplevel()->throwTypeError(kNullReference);
    if (!isOneOf(profile, kProfiles, std::size(kProfiles)))
        refuseValue(env, "profile");
    if (!level)
        env.toplevel()->throwTypeError(kNullReference);
    if (!String::equalsLatin1(level, "1", 1) && !isOneOf(level, kLevels, std::size(kLevels)))
        refuseValue(env, "level");
    H264VideoStreamSettingsSlots::set__profile(self, profile);
    H264VideoStreamSettingsSlots::set__level(self, level);
}

} // namespace qorex::scriptblocks::player
