#pragma once
// A host for instances under test: the manual clock, the events posted (run
// in order by drain, as a host's loop would), the writable requests, and
// the datagrams sent: recorded, or sent from a UDP socket on 127.0.0.1.

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpFlowMetadataCodec.h"
#include "net/realtime/rtmfp/session/RtmfpForwardingDelegate.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpJob.h"
#include "net/realtime/rtmfp/session/RtmfpPlatform.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

class InstanceHost : public RtmfpPlatform, public RtmfpForwardingDelegate, public RtmfpFlowMetadataCodec {
public:
    struct Sent {
        int32_t interfaceId;
        std::string to;
        Bytes bytes;
    };

    InstanceHost() = default;
    ~InstanceHost() override
    {
        for (auto& e : events)
            rtmfpRelease(e.second);
        if (socket >= 0)
            ::close(socket);
    }

    // A UDP socket on 127.0.0.1 and a free port, which sends carry.
    bool bindLoopback()
    {
        socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (socket < 0 || bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            getsockname(socket, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return false;
        local.setSocketAddress(reinterpret_cast<sockaddr*>(&a));
        return true;
    }

    int32_t now() override { return clock; }
    void wake() override { ++wakes; }
    void postEvent(int code, RtmfpJob* job) override
    {
        rtmfpRetain(job);
        events.emplace_back(code, job);
        posted.push_back(code);
    }
    void requestWritable(int32_t id) override { writable.push_back(id); }
    bool sendDatagram(int32_t id, const RtmfpSocketAddress& to, const uint8_t* bytes, size_t length) override
    {
        if (recordSent) {
            std::string text;
            to.toText(text, false);
            sent.push_back({ id, text, Bytes(bytes, bytes + length) });
        }
        if (socket < 0)
            return true;
        // A seeded share of datagrams is lost on the way.
        if (lossPercent) {
            lossState = lossState * 1103515245u + 12345u;
            if ((lossState >> 16) % 100 < lossPercent)
                return true;
        }
        sockaddr_storage s {};
        socklen_t n = sizeof s;
        return to.getSocketAddress(reinterpret_cast<sockaddr*>(&s), &n) &&
               sendto(socket, bytes, length, 0, reinterpret_cast<sockaddr*>(&s), n) == ssize_t(length);
    }
    void stopped() override { ++stoppedCalls; }

    void onForeignIHello(const uint8_t*, size_t, const uint8_t* tag, size_t tagLength, const RtmfpSocketAddress&, int32_t) override
    {
        foreignIHellos.emplace_back(tag, tag + tagLength);
    }
    void onUnmatchedRHello(const uint8_t* tag, size_t tagLength, const uint8_t* cookie, size_t cookieLength, const uint8_t*, size_t,
                           const RtmfpSocketAddress&) override
    {
        unmatchedRHellos.emplace_back(tag, tag + tagLength);
        lastCookie.assign(cookie, cookie + cookieLength);
    }
    void onUnmatchedRedirect(const uint8_t* tag, size_t tagLength, const RtmfpList& destinations, const RtmfpSocketAddress&) override
    {
        unmatchedRedirects.emplace_back(tag, tag + tagLength);
        redirectCounts.push_back(destinations.count());
    }

    bool signatureToMetadata(const uint8_t* s, size_t n, uint8_t** m, size_t* length) override
    {
        *m = new uint8_t[n ? n : 1];
        std::memcpy(*m, s, n);
        *length = n;
        return true;
    }
    bool checkOption(const uint8_t*, size_t, void**) override { return true; }
    void freeMetadata(uint8_t* m) override { delete[] m; }

    // Completes the posted events in order, those they post included.
    void drain(RtmfpInstance* instance)
    {
        while (!events.empty()) {
            auto [code, job] = events.front();
            events.pop_front();
            instance->completeJob(code, job);
            rtmfpRelease(job);
        }
    }
    // Runs send passes on the slot until nothing is queued; the packets
    // sent.
    int flush(RtmfpInstance* instance, int32_t slot)
    {
        const size_t before = sent.size();
        for (int pass = 0; pass < 1000 && instance->onInterfaceWritable(slot); ++pass) {
        }
        return int(sent.size() - before);
    }
    // Completes the events, runs the sends on the slot, and completes what
    // they posted.
    void settle(RtmfpInstance* instance, int32_t slot)
    {
        drain(instance);
        flush(instance, slot);
        drain(instance);
    }
    // Moves the clock as a host loop would: asleep for at most sleepTime,
    // then the timers, events and sends.
    void advance(RtmfpInstance* instance, int32_t slot, int32_t ms)
    {
        while (ms > 0) {
            const int32_t step = std::max(1, std::min(ms, instance->sleepTime(true)));
            clock += step;
            ms -= step;
            instance->runTimers();
            settle(instance, slot);
        }
    }
    // One datagram from the socket, waiting at most 'ms'; false without one.
    bool receive(RtmfpInstance* instance, int32_t slot, int ms = 2000)
    {
        pollfd p { socket, POLLIN, 0 };
        if (poll(&p, 1, ms) != 1)
            return false;
        uint8_t buffer[9000];
        sockaddr_storage from {};
        socklen_t n = sizeof from;
        const ssize_t got = recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
        if (got < 0)
            return false;
        RtmfpSocketAddress address(reinterpret_cast<sockaddr*>(&from));
        instance->onDatagram(buffer, size_t(got), address, slot);
        return true;
    }
    int count(int code) const
    {
        int n = 0;
        for (int c : posted)
            n += c == code;
        return n;
    }

    int32_t clock = 1000;
    // Whether sends are kept in 'sent'; the share of socket sends dropped
    // (percent) and the state of the generator that picks them.
    bool recordSent = true;
    uint32_t lossPercent = 0;
    uint32_t lossState = 1;
    int wakes = 0;
    int stoppedCalls = 0;
    int socket = -1;
    RtmfpSocketAddress local;
    std::deque<std::pair<int, RtmfpJob*>> events;
    std::vector<int> posted;
    std::vector<int32_t> writable;
    std::vector<Sent> sent;
    std::vector<Bytes> foreignIHellos, unmatchedRHellos, unmatchedRedirects;
    std::vector<int32_t> redirectCounts;
    Bytes lastCookie;
};
