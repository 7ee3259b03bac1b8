#pragma once
// What the layers below the player VM need of a core, in a plain base of
// PlayerOxmCore: its VM core, its global sound transform, the script
// watchdog its entries arm (set while its watchdog exists) and the rules of
// the application's own URLs (set while the core's application services
// exist). The entry scopes and the player core never see the core's type:
// they reach a core's link through the finder the core's library installs
// when it makes a core.

#include "media/sound/SoundXform.h"

namespace qorex {
class OxmCore;
class Telemetry;
class ScriptWatchdog;
}

namespace coreplayer {

class ApplicationURLs;
class PlayerOxmCore;

class PlayerCoreLink {
public:
    using Finder = PlayerCoreLink* (*)(PlayerOxmCore* core);

    qorex::OxmCore* linkedCore() const { return m_linkedCore; }
    const media::SoundXform& linkedSoundTransform() const { return *m_linkedSoundTransform; }
    void setLinkedSoundTransform(const media::SoundXform& xform) { *m_linkedSoundTransform = xform; }
    qorex::ScriptWatchdog* watchdog() const { return m_linkedWatchdog; }
    // Null: the platform gave the core no rules of its own.
    const ApplicationURLs* linkedApplicationURLs() const { return m_linkedApplicationURLs; }
    void setLinkedApplicationURLs(const ApplicationURLs* rules) { m_linkedApplicationURLs = rules; }

    // The link of 'core' (not null) through the installed finder.
    static PlayerCoreLink* of(PlayerOxmCore* core);
    // The telemetry sink of 'core''s script core; null without a core or a sink.
    static qorex::Telemetry* telemetryOf(PlayerOxmCore* core);
    // Called by every core's constructor, before the core can be entered.
    static void installFinder(Finder finder);

protected:
    PlayerCoreLink(qorex::OxmCore* core, media::SoundXform* soundTransform)
        : m_linkedCore(core), m_linkedSoundTransform(soundTransform)
    {
    }
    ~PlayerCoreLink() = default;
    qorex::ScriptWatchdog* m_linkedWatchdog = nullptr;

private:
    qorex::OxmCore* m_linkedCore;
    media::SoundXform* m_linkedSoundTransform;
    const ApplicationURLs* m_linkedApplicationURLs = nullptr;
};

} // namespace coreplayer
