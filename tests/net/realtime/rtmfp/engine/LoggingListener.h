#pragma once
// A group listener that logs what a handle hears, a line a call.

#include "net/realtime/rtmfp/engine/RtmfpGroupListener.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One line a call: "+address peer" / "-address peer", "P message",
// "S from local message", "F index" (fetch send), "X index" (failed),
// "Q index id", "R index object", "C" (coverage); streams: "N name"
// (published), "U name" (unpublished), "A" (attached), "M first count
// message", "T lost delivered" (the stream's status).
struct LoggingListener : RtmfpGroupListener {
    static std::string text(const uint8_t* bytes, size_t length) { return std::string(reinterpret_cast<const char*>(bytes), length); }
    void onNeighborConnect(RtmfpGroupHandle*, void*, const char* address, const char* peerId) override
    {
        log.push_back(std::string("+") + address + " " + peerId);
    }
    void onNeighborDisconnect(RtmfpGroupHandle*, void*, const char* address, const char* peerId) override
    {
        log.push_back(std::string("-") + address + " " + peerId);
    }
    void onLocalCoverageNotify(RtmfpGroupHandle*, void*) override { log.push_back("C"); }
    void onPostingNotify(RtmfpGroupHandle*, void*, const uint8_t* bytes, size_t length) override
    {
        log.push_back("P " + text(bytes, length));
    }
    void onSendToNotify(RtmfpGroupHandle*, void*, const char* address, bool local, const uint8_t* bytes, size_t length) override
    {
        log.push_back(std::string("S ") + address + (local ? " 1 " : " 0 ") + text(bytes, length));
    }
    void onFetchSendNotify(RtmfpGroupHandle*, void*, uint64_t index) override { log.push_back("F " + std::to_string(index)); }
    void onFetchFailed(RtmfpGroupHandle*, void*, uint64_t index) override { log.push_back("X " + std::to_string(index)); }
    void onReplicationRequest(RtmfpGroupHandle*, void*, uint64_t index, uint32_t id) override
    {
        log.push_back("Q " + std::to_string(index));
        requests.push_back(id);
    }
    void onFetchResult(RtmfpGroupHandle*, void*, uint64_t index, const uint8_t* bytes, size_t length) override
    {
        log.push_back("R " + std::to_string(index) + " " + text(bytes, length));
    }
    void onStreamPublishNotify(RtmfpGroupHandle*, void*, const char* name) override { log.push_back(std::string("N ") + name); }
    void onStreamUnpublishNotify(RtmfpGroupHandle*, void*, const char* name) override { log.push_back(std::string("U ") + name); }
    void onStreamAttached(RtmfpGroupHandle*, void*) override { log.push_back("A"); }
    void onStreamMessage(RtmfpGroupHandle*, void*, const uint8_t* bytes, size_t length, uint64_t first, uint32_t count) override
    {
        log.push_back("M " + std::to_string(first) + " " + std::to_string(count) + " " + text(bytes, length));
    }
    void onStreamStatus(RtmfpGroupHandle*, void*, int lost, int delivered) override
    {
        log.push_back("T " + std::to_string(lost) + " " + std::to_string(delivered));
    }
    // The stream lines, in order.
    std::vector<std::string> streamLines() const
    {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (!line.empty() && std::string("NUAM").find(line[0]) != std::string::npos)
                out.push_back(line);
        return out;
    }
    // The lines that begin with 'kind'.
    std::vector<std::string> lines(char kind) const
    {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (!line.empty() && line[0] == kind)
                out.push_back(line);
        return out;
    }
    std::vector<std::string> log;
    std::vector<uint32_t> requests;
};
