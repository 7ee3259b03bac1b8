#pragma once
// What a NetStreamCore asks of the connection it belongs to: the kind of
// connection, its clock and capabilities, the transport's queue side and
// writer for the stream's send channels, the pending calls of responders,
// the control path for User Control messages, and the list of streams the
// transport's dispatch looks streams up in.
//
// The connection implements it (net/script/connections); tests use a
// recording one. Main thread only, except where said.

#include "media/stream/progressive/FeedTransfer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace legacy {
class ScriptAtom;
class ScriptHeap;
class ScriptObject;
}

namespace qnet {
class RtmpProtocolEngine;
class RtmpQueueConnection;
}

namespace media::stream {

class LoaderFeed;
class NetStreamCore;
class StreamDecoderSource;
class StreamSoundOutput;

class StreamConnectionLink {
public:
    virtual legacy::ScriptHeap& heap() = 0;
    // connect(null): progressive playback, nothing goes to a server.
    virtual bool connectedToNull() const = 0;
    // The folder the player's local files (app:/, temporary files) lie in;
    // empty when the connection knows none.
    virtual std::string sandboxRoot() const { return std::string(); }
    // A progressive play's URL resolved against the player's base URL, or
    // the stream's creator movie's when the player has none (as given when
    // the connection knows no base).
    virtual std::string resolveURL(NetStreamCore& stream, const std::string& url) const
    {
        (void)stream;
        return url;
    }
    // Whether the player's navigation check refuses the resolved 'url' to
    // the stream's creator (never when the connection knows no check).
    virtual bool navigationRefused(NetStreamCore& stream, const std::string& url) const
    {
        (void)stream;
        (void)url;
        return false;
    }
    // A progressive play's download of 'url' (http or https) for
    // 'stream': the player asks whether the stream's creator may request
    // it and, allowed, fetches it, posting the transfer's events to
    // 'feed'; refused, it posts only a failure. Null when the connection
    // can start no download.
    virtual std::unique_ptr<FeedTransfer> startDownload(NetStreamCore& stream, const std::string& url, LoaderFeed& feed)
    {
        (void)stream;
        (void)url;
        (void)feed;
        return nullptr;
    }
    // Whether 'stream''s creator may read network URL 'url' (the
    // download's question, for readers of their own): 'answer' runs once
    // on the main thread. Refused at once when the connection cannot ask.
    virtual void requestPermission(NetStreamCore& stream, const std::string& url, std::function<void(bool allowed)> answer)
    {
        (void)stream;
        (void)url;
        answer(false);
    }
    // Where the streams' sound plays (the player's sound mix); null: the
    // streams play without their audio.
    virtual StreamSoundOutput* soundOutput() { return nullptr; }
    // The player's decoders beside the stream core's own (H.264 video, AAC
    // audio); null: the streams decode with the system's decoders alone.
    virtual StreamDecoderSource* decoders() { return nullptr; }
    // The player's millisecond clock (any thread).
    virtual uint32_t playerTime() const = 0;
    // The playback statistics log (the player's log category 1): whether it
    // is on, and one line appended to it.
    virtual bool statisticsLogOn() const { return false; }
    virtual void writeStatisticsLine(const std::string& line) { (void)line; }
    // The process's CPU seconds per processor and its memory in use in
    // bytes, which the decode-input meters add up (any thread); 0 unknown.
    virtual void processFigures(double& cpuSeconds, double& memoryBytes) const
    {
        cpuSeconds = 0;
        memoryBytes = 0;
    }
    // The server's capabilities from its connect reply (any thread).
    virtual uint32_t capabilities() const = 0;
    // The URI the connection was made with; "null" for connect(null).
    virtual std::string uri() const = 0;
    // 0 (AMF0) or 3 (AMF3): how the stream's commands and data are written.
    virtual uint32_t objectEncoding() const { return 0; }
    // The transport's queue side and RTMP writer; null without a transport.
    virtual qnet::RtmpQueueConnection* queueConnection() = 0;
    virtual qnet::RtmpProtocolEngine* writer() = 0;
    // A call whose reply goes to 'responder': its transaction id (the
    // connection's next call number), the call appended to the pending ones.
    virtual uint32_t addPendingCall(legacy::ScriptObject* responder) = 0;
    // A reply to the pending call 'transaction' that came on a stream: 1
    // when its responder ran, 0 when none ran, -1 when no call waits.
    virtual int answerPendingCall(uint32_t transaction, bool isResult, const legacy::ScriptAtom& value)
    {
        (void)transaction;
        (void)isResult;
        (void)value;
        return -1;
    }
    // A command (kind 20, AMF0 bytes) on the connection's own stream 0.
    virtual void sendConnectionCommand(std::span<const uint8_t> payload) = 0;
    // A User Control message (type 4) on the connection's control path.
    virtual void sendUserControl(std::span<const uint8_t> payload) = 0;
    // Peer-to-peer streams, on a connection with a peer session: a
    // message of a stream that plays from a peer or was made for one goes
    // on that stream's own flows. False when it was not taken now (no
    // peer session, or the stream's flows hold too much of its kind).
    virtual bool sendPeerMessage(NetStreamCore& stream, uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp)
    {
        (void)stream;
        (void)kind;
        (void)bytes;
        (void)timestamp;
        return false;
    }
    // What the peer session knows of a stream between peers: its far
    // peer's ID and the nonces of the session it rides on (empty while
    // unknown). False when the stream has no flows of a peer session.
    struct PeerStreamFacts {
        std::string farPeerId;
        std::string nearNonce;
        std::string farNonce;
    };
    virtual bool peerStreamFacts(NetStreamCore& stream, PeerStreamFacts& out)
    {
        (void)stream;
        (void)out;
        return false;
    }
    // A stream between peers closed: its flows close now (what it queued
    // still goes), and the connection lists it no more among the peers
    // not yet taken up. It may play again on new flows.
    virtual void closePeerStream(NetStreamCore& stream) { (void)stream; }
    // Streams bound to a group (made with a group specifier) on a
    // connection with a peer session: publishing a name through the
    // stream's group handle (the name cut to 64 characters; false when
    // the group refused it), ending it, and playing a name (0 when the
    // handle now waits for it, 1 otherwise). A published stream's
    // messages go into the group; what the played stream carries reaches
    // the stream as a server's messages would.
    // Whether group-bound streams go through the peer session (else,
    // on a server connection, they are a server's streams).
    virtual bool routesGroups() const { return false; }
    // A group-bound stream just made joins its group at once where the
    // connection can say it cannot be joined; the connection then tells
    // its script "NetStream.Connect.Failed" for the stream.
    virtual void openGroupStream(NetStreamCore& stream) { (void)stream; }
    virtual bool publishToGroup(NetStreamCore& stream, const std::string& name)
    {
        (void)stream;
        (void)name;
        return false;
    }
    virtual void unpublishFromGroup(NetStreamCore& stream) { (void)stream; }
    virtual int playFromGroup(NetStreamCore& stream, const std::string& name)
    {
        (void)stream;
        (void)name;
        return 1;
    }
    virtual bool sendGroupMessage(NetStreamCore& stream, uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp)
    {
        (void)stream;
        (void)kind;
        (void)bytes;
        (void)timestamp;
        return false;
    }
    // A new id for a stream that plays from a peer (0: none to give).
    virtual uint32_t newPeerStreamId() { return 0; }
    // A copy of the connection's list of streams.
    virtual std::vector<NetStreamCore*> linkedStreams() { return {}; }
    // The connection's list of streams (under its stream-list lock).
    virtual void linkStream(NetStreamCore& stream) = 0;
    virtual void unlinkStream(NetStreamCore& stream) = 0;

protected:
    ~StreamConnectionLink() = default;
};

} // namespace media::stream
