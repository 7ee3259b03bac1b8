#pragma once
// A player's NetConnection sessions and the transports they let go: the
// frame service runs each session once per tick (NetConnectionSession::
// service) and destroys the ones that ended; a retired transport is
// destroyed once both its threads have stopped (reapRetired each tick;
// at reset, shutdown waits up to 3000 ms). The peer-to-peer side of an
// "rtmfp:" connection is retired the same way, once its adapter's loop has
// ended.
//
// Main thread only.

#include "net/realtime/rtmfp/connection/RtmfpConnection.h"
#include "net/realtime/rtmp/RtmpConnection.h"
#include "net/realtime/rtmp/RtmpConnectionList.h"
#include "net/script/connections/RemotingBatch.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace base { class Clock; }
namespace media::stream {
class FeedTransfer;
class LoaderFeed;
class NetStreamCore;
}
namespace legacy { class ScriptObject; }
namespace media::stream {
class StreamDecoderSource;
class StreamSoundOutput;
}
namespace qorex { class Telemetry; }

namespace coreplayer {

class NetConnectionSession;
class PeerSessionTransport;

class NetConnectionList {
public:
    static constexpr uint32_t kReapBoundMs = 3000;

    // 'players' (may be null): the player's list of real-time connections,
    // which each transport joins while its session lives.
    NetConnectionList(const base::Clock& clock, qnet::RtmpConnection::Settings transportSettings = {},
        qnet::RtmpConnectionList* players = nullptr);
    // shutdown.
    ~NetConnectionList();
    NetConnectionList(const NetConnectionList&) = delete;
    NetConnectionList& operator=(const NetConnectionList&) = delete;

    // The transports' clock (their timeouts and keep-alives).
    const base::Clock& clock() const { return m_clock; }
    // The player's clock, which message times and the streams' playback
    // follow (the transports' clock until set; a headless run's manual one).
    const base::Clock& playerClock() const { return m_playerClock ? *m_playerClock : m_clock; }
    void setPlayerClock(const base::Clock* clock) { m_playerClock = clock; }
    // Where the streams' sound plays (null until set: no sound). Not owned.
    media::stream::StreamSoundOutput* soundOutput() const { return m_soundOutput; }
    void setSoundOutput(media::stream::StreamSoundOutput* output) { m_soundOutput = output; }
    // The player's decoders for the streams (null until set: the stream
    // core's own alone). Not owned.
    media::stream::StreamDecoderSource* decoders() const { return m_decoders; }
    void setDecoders(media::stream::StreamDecoderSource* decoders) { m_decoders = decoders; }
    const qnet::RtmpConnection::Settings& transportSettings() const { return m_settings; }
    // The peer-to-peer adapter's settings at each connect (the relay host
    // of the player's RTMFPTURNProxy setting); none: the defaults.
    using PeerSettingsSource = std::function<RtmfpConnectionSettings()>;
    void setPeerSettings(PeerSettingsSource source) { m_peerSettings = std::move(source); }
    RtmfpConnectionSettings peerSettings() const { return m_peerSettings ? m_peerSettings() : RtmfpConnectionSettings(); }
    // How remoting connections get their batches (none: they send nothing).
    void setRemotingFactory(RemotingBatchFactory factory) { m_remotingFactory = std::move(factory); }
    const RemotingBatchFactory& remotingFactory() const { return m_remotingFactory; }
    // The object a legacy target path names from a given object (null:
    // none); remoting responses address their receivers with such paths.
    using TargetResolver = std::function<legacy::ScriptObject*(legacy::ScriptObject* from, std::string_view path)>;
    void setTargetResolver(TargetResolver resolver) { m_targetResolver = std::move(resolver); }
    legacy::ScriptObject* resolveTarget(legacy::ScriptObject* from, std::string_view path) const
    {
        return m_targetResolver && from ? m_targetResolver(from, path) : nullptr;
    }
    // What streams of connections made with connect(null) take from the
    // player: the folder its application's files lie in (app:/ URLs), and
    // the download of a network URL (none: such a play finds no stream).
    struct ProgressiveServices {
        std::function<std::string()> sandboxRoot;
        std::function<std::string(media::stream::NetStreamCore& stream, const std::string& url)> resolveURL;
        std::function<bool(media::stream::NetStreamCore& stream, const std::string& url)> navigationRefused;
        std::function<std::unique_ptr<media::stream::FeedTransfer>(media::stream::NetStreamCore& stream, const std::string& url,
            media::stream::LoaderFeed& feed)>
            startDownload;
        // The same question without the transfer ('answer' once, main thread).
        std::function<void(media::stream::NetStreamCore& stream, const std::string& url, std::function<void(bool)> answer)>
            requestPermission;
    };
    void setProgressiveServices(ProgressiveServices services) { m_progressive = std::move(services); }
    const ProgressiveServices& progressiveServices() const { return m_progressive; }
    // The process's CPU seconds per processor and memory in use (bytes)
    // the streams' decode-input meters add up; none set: zeros.
    using ProcessFigures = std::function<void(double& cpuSeconds, double& memoryBytes)>;
    void setProcessFigures(ProcessFigures figures) { m_processFigures = std::move(figures); }
    const ProcessFigures& processFigures() const { return m_processFigures; }
    // Where the frame service's spans go (null, or no source: nowhere).
    using TelemetrySource = std::function<qorex::Telemetry*()>;
    void setTelemetrySource(TelemetrySource source) { m_telemetry = std::move(source); }
    qorex::Telemetry* telemetry() const { return m_telemetry ? m_telemetry() : nullptr; }

    // Takes 'session' at the head of the list.
    NetConnectionSession* add(std::unique_ptr<NetConnectionSession> session);
    // Destroys 'session' now (a connect that failed after it was made).
    void destroy(NetConnectionSession* session);
    size_t size() const { return m_sessions.size(); }
    bool contains(const NetConnectionSession* session) const;
    // The sessions in the list's order, the head (the newest) first.
    std::vector<NetConnectionSession*> sessions() const;

    // The frame service: every session's turn, newest first, then the
    // retired transports whose threads have stopped go.
    void serviceConnections();
    // The movie 'movie' stops: every connection its code made is closed,
    // as by the script's close. Others stay.
    void closeConnectionsOfMovie(const void* movie);
    // The same from inside a movie's unload, where no script may run: the
    // connections are picked now (the movie's address means nothing once
    // it is gone) and closed at the start of the next frame service.
    void queueCloseOfMovie(const void* movie);
    size_t queuedCloses() const { return m_closing.size(); }
    // A session's transport starts and ends.
    void join(qnet::RtmpConnection* transport);
    void retire(std::unique_ptr<qnet::RtmpConnection> transport);
    void retirePeer(std::unique_ptr<PeerSessionTransport> peer);
    size_t retiredCount() const { return m_retired.size() + m_retiredPeers.size(); }
    // One pass over the retired transports; true when none is left.
    bool reapRetired();
    // Player reset or exit: every session destroyed, then the retired
    // transports waited for, at most kReapBoundMs. True when all went.
    bool shutdown();

private:
    const base::Clock& m_clock;
    const base::Clock* m_playerClock = nullptr;
    media::stream::StreamSoundOutput* m_soundOutput = nullptr;
    media::stream::StreamDecoderSource* m_decoders = nullptr;
    qnet::RtmpConnection::Settings m_settings;
    qnet::RtmpConnectionList* m_players;
    RemotingBatchFactory m_remotingFactory;
    TargetResolver m_targetResolver;
    ProcessFigures m_processFigures;
    TelemetrySource m_telemetry;
    ProgressiveServices m_progressive;
    std::vector<std::unique_ptr<NetConnectionSession>> m_sessions;   // newest last
    std::vector<std::unique_ptr<qnet::RtmpConnection>> m_retired;
    PeerSettingsSource m_peerSettings;
    std::vector<std::unique_ptr<PeerSessionTransport>> m_retiredPeers;
    // Picked by queueCloseOfMovie; a session destroyed first leaves it.
    std::vector<NetConnectionSession*> m_closing;

    void closeQueued();
    // The retired peers whose adapters have stopped go, waiting at most
    // 'bound' ms for the rest; true when none is left. One still running
    // past it goes with the list (its adapter's close is bounded too).
    bool reapRetiredPeers(uint32_t bound);
};

} // namespace coreplayer
