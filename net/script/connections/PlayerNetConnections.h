#pragma once
// A player session's legacy NetConnection service: the list of sessions,
// the natives of classes 2100 and 2101 (NetStream) served on the player's
// legacy class table, and the tick that runs the frame service (every
// player tick, on the player's thread). The transports join the player's
// list of real-time connections, which tells them of network changes.
// Withdraws the rows and the tick and shuts every session down (at most 3000 ms for transports to stop) when
// it goes, which must be before the legacy heap goes.
//
// The player's network callback list runs at the start of each tick; its
// one entry is the permission broker progressive downloads ask before
// they fetch (ProgressiveDownload).
//
// Remoting connections send over HTTP through the player's URL requests
// (HttpRemotingBatch); the owner puts streams() in front of the player's
// stream factories so that their responses come back here.
//
// It is also where the streams' sound plays: the player's sound mix, with
// the player as the host of the streams' channels; and where their
// platform decoders (H.264, AAC) come from.

#include "net/script/connections/HttpRemotingBatch.h"
#include "net/script/connections/LegacyNetConnectionClass.h"
#include "net/script/connections/LegacyNetGroupClass.h"
#include "net/script/connections/LegacyNetStreamClass.h"
#include "net/script/connections/NetConnectionList.h"
#include "net/script/connections/PlatformStreamDecoders.h"
#include "net/permission/NetworkCallbackList.h"
#include "net/permission/UrlPermissionBroker.h"
#include "media/stream/play/StreamSoundChannel.h"
#include "player/core/player/PlayerListeners.h"

#include <string>

namespace coreplayer {

class CorePlayer;
class LegacyGlobalObjects;

class PlayerNetConnections final : private PlayerEventListener, private media::stream::StreamSoundOutput {
public:
    PlayerNetConnections(CorePlayer& player, LegacyGlobalObjects& globals, std::string movieUrl);
    ~PlayerNetConnections() override;
    PlayerNetConnections(const PlayerNetConnections&) = delete;
    PlayerNetConnections& operator=(const PlayerNetConnections&) = delete;

    NetConnectionList& list() { return m_list; }
    UrlPermissionBroker& broker() { return m_broker; }
    RemotingResponseStreams& streams() { return m_streams; }
    // The capture devices the legacy NetStream's attachAudio and
    // attachVideo attach (kept by the owner; null before it goes).
    void setStreamDevices(media::stream::StreamDevices* devices) { m_streamClass.setDevices(devices); }

private:
    void tick(CorePlayer&) override
    {
        m_networkCallbacks.runAll();
        m_list.serviceConnections();
    }
    media::SoundMix* soundMix() override;
    media::SoundChannelHost* soundHost() override;

    CorePlayer& m_player;
    LegacyGlobalObjects& m_globals;
    NetworkCallbackList m_networkCallbacks;
    UrlPermissionBroker m_broker;
    PlatformStreamDecoders m_decoders;
    NetConnectionList m_list;
    RemotingResponseStreams m_streams;
    LegacyNetConnectionClass m_class;
    LegacyNetStreamClass m_streamClass;
    LegacyNetGroupClass m_groupClass;
};

} // namespace coreplayer
