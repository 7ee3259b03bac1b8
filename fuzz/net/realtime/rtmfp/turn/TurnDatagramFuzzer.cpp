// Outside bytes as what arrives from the relay server's direction. The
// first byte: bit 0 the family asked for (IPv6 when set), bit 1 an
// allocation made first; then datagrams, each behind a 2-byte big-endian
// length, with 1 s on the manual clock between them. What must hold: a
// datagram that is no STUN message reaches the listener unchanged, a STUN
// message reaches it only as a Data indication's payload (never longer
// than the datagram); an allocation always has its next request due; and
// stop sends at most one message.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "tests/net/realtime/rtmfp/turn/TurnEndpoint.h"

#include <cstddef>
#include <cstdint>

using namespace turntest;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

namespace {

bool isStun(const uint8_t* bytes, size_t n)
{
    return n >= 20 && bytes[0] <= 0x3f && (bytes[2] << 8 | bytes[3]) % 4 == 0 && bytes[4] == 0x21 && bytes[5] == 0x12 && bytes[6] == 0xA4 &&
           bytes[7] == 0x42;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!size)
        return 0;
    {
        Endpoint endpoint(5);
        RecordingTurnListener listener;
        listener.clock = &endpoint.host.clock;
        RtmfpSocketAddress* server = address("127.0.0.1", 3478);
        auto* client = new TurnClient(endpoint.instance, &listener, nullptr);
        fuzzCheck(client->start(server, data[0] & 1 ? kRtmfpFamilyIPv6 : kRtmfpFamilyIPv4));
        endpoint.runUntil(endpoint.host.clock);
        if (data[0] & 2) {
            Message ok { TurnClient::kAllocateSuccess };
            ok.attributes = { { TurnClient::kLifetime, be32(600) } };
            const std::vector<uint8_t> b = ok.bytes();
            client->onDatagram(b.data(), b.size(), *server, 3);
            fuzzCheck(client->allocated());
        }
        size_t at = 1;
        while (at + 2 <= size) {
            const size_t n = std::min<size_t>(size_t(data[at] << 8 | data[at + 1]), size - at - 2);
            const uint8_t* datagram = data + at + 2;
            at += 2 + n;
            const size_t before = listener.data.size();
            client->onDatagram(datagram, n, *server, 3);
            fuzzCheck(listener.data.size() <= before + 1);
            if (!isStun(datagram, n)) {
                fuzzCheck(listener.data.size() == before + 1 && listener.data.back().bytes == std::vector<uint8_t>(datagram, datagram + n));
            } else if (listener.data.size() > before) {
                fuzzCheck(datagram[0] == 0x00 && datagram[1] == 0x17 && listener.data.back().bytes.size() <= n - 20);
            }
            int32_t next = 0;
            fuzzCheck(!client->allocated() || client->nextRequestTime(next));
            endpoint.runUntil(endpoint.host.clock + 1000);
        }
        const size_t sent = listener.toServer.size();
        client->stop();
        fuzzCheck(listener.toServer.size() <= sent + 1);
        client->release();
        server->release();
    }
    return 0;
}
