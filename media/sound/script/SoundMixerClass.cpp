/*
 * Lets running script code read and change player-wide sound settings, stop sounds and sample what
 * is playing, as far as its security context allows. The state lives elsewhere: the buffer time
 * with the player, the sound transform with the core, the playback mode and loudspeaker flag with
 * the mixer. Access to channels is decided per owner tag in soundAccess; stopAll and
 * areSoundsInaccessible collect the allowed tags first and then hand the mixer a test against that
 * list. The setters for buffer time and transform ask for access to the root content instead.
 */
#include "media/sound/SoundVersionRules.h"
#include "vm/core/strings/String.h"
#include "media/sound/script/SoundMixerNatives.h"

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/sound/mixer/SoundMix.h"
#include "media/sound/mixer/SoundSpectrum.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTags.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/vm/caller/CallerContext.h"
#include "media/sound/script/SoundXform.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qorex {

using namespace coreplayer;

namespace {

struct PlaybackModeName {
    const char* name;
    int32_t mode;
};
// The numbers are the mixer's own mode values, and both directions of audioPlaybackMode search
// this table. A new mode needs its row here, or the getter returns null for it.
constexpr PlaybackModeName kPlaybackModes[] = {{"media", 0}, {"voice", 1}, {"ambient", 2}};

bool isAmong(const std::vector<int32_t>& tags, int32_t tag) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); }

String* text(OxmCore* core, const char* value) { return CoreStrings::of(core).newStringUTF8(value); }

String* contextUrl(OxmCore* core, SecurityContext* context)
{
    return text(core, securityContextURL(context).c_str());
}
}

CorePlayer* SoundMixerClass::player() const { return static_cast<PlayerOxmCore*>(core())->corePlayer(); }

PlayerToplevel* SoundMixerClass::playerToplevel() const { return static_cast<PlayerToplevel*>(toplevel()); }

// A missing player, root context or caller context lets the call pass; the error is raised for a
// known caller that is refused. Setters call this before they write, so a refused call changes
// nothing.
void SoundMixerClass::requireRootContentAccess()
{
    // Without a root context there is no root content to protect.
    CorePlayer* p = player();
    SecurityContext* root = p ? securityOf(*p).rootSecurityContext() : nullptr;
    SecurityContext* caller = root ? callerSecurityContext(playerToplevel()) : nullptr;
    if (!caller || caller->canAccessRootContent())
        return;
    toplevel()->throwErrorOfClass(BuiltinClassId::SecurityError, coreplayer::kStageAccessRefused, contextUrl(core(), caller),
        contextUrl(core(), root));
}

int32_t SoundMixerClass::soundAccess(int32_t tag)
{
    CorePlayer* p = player();
    SecurityContext* caller = p ? callerSecurityContext(playerToplevel()) : nullptr;
    // Tag 0 and the caller's own tag are settled before the lookup, so they pass even when the
    // player's table holds no context for them.
    if (tag == 0 || tag == securityContextTag(caller))
        return 1;
    // A tag with no context in this player's table leaves owner null and counts as an Access
    // violation. The result is therefore either 1 or a violation code, which computeSpectrum casts
    // back for its error.
    SecurityContext* owner = caller ? securityContextOfTag(tag, &securityOf(*p).securityContexts()) : nullptr;
    return owner ? caller->checkAccess(owner) : int32_t(SecurityViolation::Access);
}

std::vector<int32_t> SoundMixerClass::accessibleSoundTags(media::SoundMix& mix)
{
    // Tag 0 is always accessible, also on channels linked after this.
    std::vector<int32_t> allowed{0};
    // With linked tags 0, 5 and 7, where 7 is refused, the result is 0 and 5; the test on 0 keeps
    // it from being listed twice.
    for (int32_t tag : mix.linkedSecurityContexts())
        if (tag != 0 && soundAccess(tag) == 1)
            allowed.push_back(tag);
    return allowed;
}

void SoundMixerClass::stopAll()
{
    CorePlayer* p = player();
    media::SoundMix* mix = p ? globalsOf(*p).soundMixIfMade() : nullptr;
    if (!mix)
        return;
    const std::vector<int32_t> allowed = accessibleSoundTags(*mix);
    // The test reads the finished list alone, so no security check runs during the walk. A nonzero
    // tag that first turns up after the list was made counts as out of reach.
    mix->stopAccessible([&](int32_t tag) { return isAmong(allowed, tag); }, &soundHostOf(*p));
}

bool SoundMixerClass::areSoundsInaccessible()
{
    CorePlayer* p = player();
    media::SoundMix* mix = p ? globalsOf(*p).soundMixIfMade() : nullptr;
    if (!mix)
        return false;
    const std::vector<int32_t> allowed = accessibleSoundTags(*mix);
    return mix->anyInaccessible([&](int32_t tag) { return isAmong(allowed, tag); });
}

int32_t SoundMixerClass::get_bufferTime()
{
    CorePlayer* p = player();
    return p ? soundBufferTimeOf(*p) : 0;
}

void SoundMixerClass::set_bufferTime(int32_t bufferTime)
{
    // The range check comes before the access check, so a negative value is reported as such even
    // to a caller without access.
    playerToplevel()->checkNonNegativeArgument(bufferTime, "bufferTime");
    requireRootContentAccess();
    if (CorePlayer* p = player())
        setSoundBufferTime(*p, bufferTime);
}

OxmObject* SoundMixerClass::get_soundTransform()
{
    auto* core = static_cast<PlayerOxmCore*>(this->core());
    return newScriptSoundTransform(playerToplevel(), core->soundTransform());
}

void SoundMixerClass::set_soundTransform(OxmObject* sndTransform)
{
    if (!sndTransform)
        toplevel()->throwNullArgumentError("sndTransform");
    requireRootContentAccess();
    // Writes into the transform held by the core, the same one get_soundTransform builds its
    // script object from.
    soundXformFromTransform(static_cast<PlayerOxmCore*>(core())->soundTransform(), sndTransform);
}

String* SoundMixerClass::get_audioPlaybackMode()
{
    CorePlayer* p = player();
    // Without a player the mode is 0, so the getter answers "media".
    const int32_t mode = p ? globalsOf(*p).soundMix()->playbackMode() : 0;
    for (const PlaybackModeName& m : kPlaybackModes)
        if (m.mode == mode)
            return core()->strings().internStringLatin1(m.name);
    return nullptr;
}

void SoundMixerClass::set_audioPlaybackMode(String* value)
{
    if (!value)
        toplevel()->throwNullArgumentError("audioPlaybackMode");
    CorePlayer* p = player();
    // The root content's version.
    const int32_t contentVersion = p ? contentVersionOf(*p) : 0;
    // Stays -1 unless a row matches. "voice" gives 1; "ambient" gives 2 if the content version
    // accepts it, and otherwise ends in the same ArgumentError as an unknown word. The name is
    // checked even without a player, when there is nothing to set.
    int32_t mode = -1;
    for (const PlaybackModeName& m : kPlaybackModes)
        if (String::equalsLatin1(value, m.name, int32_t(std::strlen(m.name))) && (m.mode != 2 || media::versions::acceptsAmbientPlayback(contentVersion)))
            mode = m.mode;
    if (mode < 0)
        toplevel()->throwArgumentError(kInvalidParameter);
    if (p)
        globalsOf(*p).soundMix()->setPlaybackMode(mode);
}

bool SoundMixerClass::get_useSpeakerphoneForVoice()
{
    CorePlayer* p = player();
    return p && globalsOf(*p).soundMix()->useSpeaker();
}

void SoundMixerClass::set_useSpeakerphoneForVoice(bool value)
{
    if (CorePlayer* p = player())
        globalsOf(*p).soundMix()->setUseSpeaker(value);
}

void SoundMixerClass::computeSpectrum(OxmObject* outputArray, bool FFTMode, int32_t stretchFactor)
{
    if (!outputArray)
        toplevel()->throwNullArgumentError("sound");
    playerToplevel()->checkNonNegativeArgument(stretchFactor, "stretchFactor");
    CorePlayer* p = player();
    media::SoundMix* mix = p ? globalsOf(*p).soundMixIfMade() : nullptr;
    if (!mix)
        return;
    const int32_t callerTag = securityContextTag(callerSecurityContext(playerToplevel()));
    // A result of 0 means no owner was refused, which works because tag 0 is always accessible.
    // The callback gives a plain yes or no, so soundAccess is asked again below for the violation
    // code.
    const int32_t refused = media::firstRefusedSpectrumOwner(*mix, callerTag, [this](int32_t tag) { return soundAccess(tag) == 1; });
    if (refused != 0) {
        SecurityContext* caller = callerSecurityContext(playerToplevel());
        playerToplevel()->throwSecurityError(SecurityViolation(soundAccess(refused)), text(core(), "SoundMixer.computeSpectrum"),
            contextUrl(core(), caller), text(core(), securityContextTagURL(refused).c_str()));
    }
    auto* bytes = static_cast<ByteArrayObject*>(outputArray);
    // The snapshot is read without the sound lock (see SoundSpectrum.h).
    float snapshot[1024];
    media::copySpectrumSnapshot(*mix, snapshot);
    float values[media::kSpectrumValues];
    media::computeSpectrumValues(snapshot, FFTMode, stretchFactor, values);
    // Four bytes for each float, so the array ends up exactly as long as the result, whatever it
    // held before.
    bytes->set_length(media::kSpectrumValues * 4);
    bytes->set_position(0);
    for (float v : values)
        bytes->writeFloat(v);
    // The writes moved the position to the end; rewinding lets the script read from the first
    // value at once.
    bytes->set_position(0);
}

} // namespace qorex
