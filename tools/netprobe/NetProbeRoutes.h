#pragma once
// Two of the real-time transport's routes on their own:
// netprobe rtmpt URL: the HTTP tunnel (rtmpt: plain, rtmps: HTTPS) opens a
// session, polls once and closes, printing the session id, the host it
// lives on, the pipelining limit and the interval the poll's answer asked.
// netprobe zpad PORT ZONE URI: proxy discovery's request, every node that
// answered within the wait and the one chosen.

#include <cstdint>
#include <string>

namespace netprobe {

// 0 once the session opened and closed; 1 when it did not open or the
// poll got no answer; 2 for another URL.
int probeRtmpt(const std::string& url, const std::string& caFile);
// 0 when a node was chosen, 1 when none answered; 2 for bad targets.
int probeZpad(uint16_t port, int32_t zone, const std::string& uri, const std::string& targets, int32_t waitMs);

} // namespace netprobe
