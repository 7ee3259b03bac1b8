#pragma once
// The stream side of one NetConnection session: what its stream cores ask
// of the connection (StreamConnectionLink) and the list of those cores,
// which the transport's dispatch searches by stream id on its reader
// thread and the session's tick services on the player's thread.
//
// A stream links itself when it is made and unlinks when it detaches; the
// session detaches every linked stream before its transport retires.

#include "media/stream/core/StreamConnectionLink.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace qnet { class RtmpStreamEndpoint; }

namespace coreplayer {

class NetConnectionSession;

class SessionStreamLink final : public media::stream::StreamConnectionLink {
public:
    explicit SessionStreamLink(NetConnectionSession& session) : m_session(session) { }
    ~SessionStreamLink() { detachStreams(); }
    SessionStreamLink(const SessionStreamLink&) = delete;
    SessionStreamLink& operator=(const SessionStreamLink&) = delete;

    legacy::ScriptHeap& heap() override;
    bool connectedToNull() const override;
    std::string sandboxRoot() const override;
    std::string resolveURL(media::stream::NetStreamCore& stream, const std::string& url) const override;
    bool navigationRefused(media::stream::NetStreamCore& stream, const std::string& url) const override;
    std::unique_ptr<media::stream::FeedTransfer> startDownload(media::stream::NetStreamCore& stream, const std::string& url,
        media::stream::LoaderFeed& feed) override;
    void requestPermission(media::stream::NetStreamCore& stream, const std::string& url,
        std::function<void(bool allowed)> answer) override;
    uint32_t playerTime() const override;
    // The player's log category 1 ("extvideo.txt").
    bool statisticsLogOn() const override;
    void writeStatisticsLine(const std::string& line) override;
    void processFigures(double& cpuSeconds, double& memoryBytes) const override;
    media::stream::StreamSoundOutput* soundOutput() override;
    media::stream::StreamDecoderSource* decoders() override;
    uint32_t capabilities() const override;
    std::string uri() const override;
    qnet::RtmpQueueConnection* queueConnection() override;
    qnet::RtmpProtocolEngine* writer() override;
    uint32_t addPendingCall(legacy::ScriptObject* responder) override;
    int answerPendingCall(uint32_t transaction, bool isResult, const legacy::ScriptAtom& value) override;
    void sendConnectionCommand(std::span<const uint8_t> payload) override;
    void sendUserControl(std::span<const uint8_t> payload) override;
    bool sendPeerMessage(media::stream::NetStreamCore& stream, uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp) override;
    bool peerStreamFacts(media::stream::NetStreamCore& stream, PeerStreamFacts& out) override;
    // Ids from 65536 up, below the server's (24-bit message stream ids).
    bool routesGroups() const override;
    void openGroupStream(media::stream::NetStreamCore& stream) override;
    bool publishToGroup(media::stream::NetStreamCore& stream, const std::string& name) override;
    void unpublishFromGroup(media::stream::NetStreamCore& stream) override;
    int playFromGroup(media::stream::NetStreamCore& stream, const std::string& name) override;
    bool sendGroupMessage(media::stream::NetStreamCore& stream, uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp) override;
    uint32_t newPeerStreamId() override;
    std::vector<media::stream::NetStreamCore*> linkedStreams() override;
    void linkStream(media::stream::NetStreamCore& stream) override;
    void unlinkStream(media::stream::NetStreamCore& stream) override;
    void closePeerStream(media::stream::NetStreamCore& stream) override;

    // The stream whose server id is 'streamId' (reader thread), under the list's lock.
    bool withStream(uint32_t streamId, const std::function<void(qnet::RtmpStreamEndpoint&)>& use);
    // Each stream's receive step (player thread).
    void service();
    // Every linked stream leaves the connection (NetStreamCore::detach).
    void detachStreams();
    size_t streamCount() const;

private:
    NetConnectionSession& m_session;
    mutable std::recursive_mutex m_lock;
    std::vector<media::stream::NetStreamCore*> m_streams;
    uint32_t m_nextPeerStreamId = kFirstPeerStreamId;
    static constexpr uint32_t kFirstPeerStreamId = 65536;
    static constexpr uint32_t kLastPeerStreamId = 0xFFFFFF;
};

} // namespace coreplayer
