#pragma once
// What a net stream in a group reports of its multicast stream, in the
// script class's order: four rates, eight peer counters, the server's
// share (two rates and two counters) and the IP multicast share (a rate
// and two counters). Rates are bytes per second; the server's and IP
// multicast's receive rates are also counted in receiveDataBytesPerSecond,
// the server's send rate in sendControlBytesPerSecond.

#include <cstdint>

struct NetStreamMulticastInfo {
    double sendDataBytesPerSecond = 0;
    double sendControlBytesPerSecond = 0;
    double receiveDataBytesPerSecond = 0;
    double receiveControlBytesPerSecond = 0;
    uint64_t bytesPushedToPeers = 0;
    uint64_t fragmentsPushedToPeers = 0;
    uint64_t bytesRequestedByPeers = 0;
    uint64_t fragmentsRequestedByPeers = 0;
    uint64_t bytesPushedFromPeers = 0;
    uint64_t fragmentsPushedFromPeers = 0;
    uint64_t bytesRequestedFromPeers = 0;
    uint64_t fragmentsRequestedFromPeers = 0;
    double sendControlBytesPerSecondToServer = 0;
    double receiveDataBytesPerSecondFromServer = 0;
    uint64_t bytesReceivedFromServer = 0;
    uint64_t fragmentsReceivedFromServer = 0;
    double receiveDataBytesPerSecondFromIPMulticast = 0;
    uint64_t bytesReceivedFromIPMulticast = 0;
    uint64_t fragmentsReceivedFromIPMulticast = 0;
};
