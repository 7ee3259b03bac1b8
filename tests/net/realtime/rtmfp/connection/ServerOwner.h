/*
 * Records what an RtmfpConnection reports to its owner and feeds it messages to send, so a test
 * can drive both ends. Callbacks append to the lists under one mutex, and the test polls them
 * through heardOf and replyTo or takes the lock itself. A message queued after the flows have gone
 * idle goes out once the test calls wakeFlows.
 */
#pragma once
// The connection side as far as the server tests need it: a queue of
// outgoing messages the writer's turns take, the replies, statuses and
// events heard. The connection announces its addresses when the groups
// are ready and on each session update.

#include "tests/support/ChildProcess.h"
#include "tools/netprobe/RtmfpCommandBytes.h"

#include "net/realtime/rtmfp/connection/RtmfpConnection.h"
#include "net/realtime/rtmfp/connection/RtmfpStreamRecord.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct ServerOwner : RtmfpConnectionOwner {
    void onStatus(const char* code, const char* level) override { note(std::string(code) + " " + level); }
    void onConnectionEvent(int type) override
    {
        note("event " + std::to_string(type));
        // The event is noted even while connection is null; only the announcement is skipped. note
        // has released the lock by the time sendPeerInfo runs.
        if (type == RtmfpConnection::kGroupsReadyEvent && connection)
            connection->sendPeerInfo();
    }
    void onSessionUpdate() override
    {
        note("session update");
        if (connection)
            connection->sendPeerInfo();
    }
    bool takeOutgoing(RtmfpStreamRecord* record, RtmfpStreamMessage& out) override
    {
        std::lock_guard<std::mutex> hold(lock);
        // A record not seen before gets an empty queue here, so it reads as nothing to send.
        std::deque<RtmfpStreamMessage>& queued = outgoing[record];
        if (queued.empty())
            return false;
        out = queued.front();
        queued.pop_front();
        return true;
    }
    void dispatchIncoming(const RtmfpStreamMessage& message) override
    {
        std::lock_guard<std::mutex> hold(lock);
        // Every message adds one entry to both lists, so replies[i] and streams[i] describe the
        // same message.
        replies.push_back(rtmfpcommand::readReply(message));
        streams.push_back(message.streamId);
        if (message.record)
            recorded.push_back(message);
    }
    void onTransportFailed() override { note("transport failed"); }
    void onIncomingPeerFlow(int32_t id, uint32_t streamId) override
    {
        std::lock_guard<std::mutex> hold(lock);
        peerFlows.emplace_back(id, streamId);
        ++changes;
    }

    void queue(RtmfpStreamMessage message, RtmfpStreamRecord* record = nullptr)
    {
        std::lock_guard<std::mutex> hold(lock);
        outgoing[record].push_back(std::move(message));
    }
    // Takes the non-recursive lock itself, so a caller must not already hold it.
    void note(const std::string& text)
    {
        std::lock_guard<std::mutex> hold(lock);
        heard.push_back(text);
    }
    // Matches the whole text: a status is stored as "code level", so the code alone finds nothing.
    bool heardOf(const std::string& text)
    {
        std::lock_guard<std::mutex> hold(lock);
        return std::find(heard.begin(), heard.end(), text) != heard.end();
    }
    // The reply with that transaction id, waited for (bounded).
    rtmfpcommand::Reply replyTo(double id)
    {
        rtmfpcommand::Reply found;
        qx::test::waitFor([&] {
            std::lock_guard<std::mutex> hold(lock);
            // With no break, the latest reply with this id wins. On a timeout the caller gets
            // found as it stands.
            for (const rtmfpcommand::Reply& r : replies)
                if (r.id == id)
                    found = r;
            return found.read;
        }, qx::test::Milliseconds(10000), "the reply to " + std::to_string(int(id)));
        return found;
    }

    // Not owned; set after construction, since the connection's constructor needs the owner first.
    RtmfpConnection* connection = nullptr;
    std::mutex lock;
    // By stream record (null: the connection).
    std::map<RtmfpStreamRecord*, std::deque<RtmfpStreamMessage>> outgoing;
    std::vector<rtmfpcommand::Reply> replies;
    std::vector<uint32_t> streams;
    std::vector<std::string> heard;
    std::vector<std::pair<int32_t, uint32_t>> peerFlows;
    std::vector<RtmfpStreamMessage> recorded;
    int changes = 0;
};

