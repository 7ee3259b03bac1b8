#include "net/script/connections/PlayerNetConnections.h"

#include "base/Clock.h"
#include "legacy/natives/SystemObjects.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/clock/PlayerClock.h"
#include "player/core/config/GlobalsSettings.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"

namespace coreplayer {

PlayerNetConnections::PlayerNetConnections(CorePlayer& player, LegacyGlobalObjects& globals, std::string movieUrl)
    : m_player(player)
    , m_globals(globals)
    , m_list(base::Clock::system(), {}, &player.rtmpConnections())
    , m_class(m_list, [url = std::move(movieUrl)] {
        ConnectFacts facts;
        facts.movieUrl = url;
        return facts;
    })
{
    m_list.setPlayerClock(&player.clock().source());
    m_list.setSoundOutput(this);
    m_list.setRemotingFactory(httpRemotingFactory(m_player));
    m_list.setPeerSettings([&player] {
        RtmfpConnectionSettings settings;
        settings.relayHost = globalsOf(player).settings().rtmfpTurnProxy;
        return settings;
    });
    m_list.setTelemetrySource([&player] {
        PlayerOxmCore* core = player.oxmCore();
        return core ? core->telemetry() : nullptr;
    });
    m_globals.serve(legacy::SystemObjects::kNetConnectionClass, &m_class);
    m_globals.serve(legacy::SystemObjects::kNetStreamClass, &m_streamClass);
    m_player.addEventListener(this);
}

PlayerNetConnections::~PlayerNetConnections()
{
    m_list.setSoundOutput(nullptr);
    m_player.removeEventListener(this);
    m_globals.serve(legacy::SystemObjects::kNetConnectionClass, nullptr);
    m_globals.serve(legacy::SystemObjects::kNetStreamClass, nullptr);
    m_list.shutdown();
}

media::SoundMix* PlayerNetConnections::soundMix() { return globalsOf(m_player).soundMix(); }

media::SoundChannelHost* PlayerNetConnections::soundHost() { return &soundHostOf(m_player); }

} // namespace coreplayer
