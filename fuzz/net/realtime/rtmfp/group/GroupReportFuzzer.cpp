// Outside bytes as a membership report. What must hold: no entry keeps
// more than 8 addresses or an IPv6 link-local one, and a report read whole
// writes again into bytes that read as the same header and peers.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <vector>

// Runs a report through reader, writer and reader again: the first pass checks each peer and
// copies it out, the writer rebuilds a report from the copies, and the second pass is compared
// with them in order. Input whose header or peers fail to read ends early and counts as a pass.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace rtmfpgroup;
    ReportReader reader(data, size);
    ReportHeader header;
    if (!reader.readHeader(&header))
        return 0;
    fuzzCheck(header.addresses.size() <= kMaxAddressesPerPeer);
    // Holds its own copy of the identity, since nextPeer refills the one ReportPeer on each call
    // and its identity points into the input.
    struct Peer {
        GroupBytes identity;
        uint64_t age;
        std::vector<WireAddress> addresses;
    };
    std::vector<Peer> peers;
    ReportPeer peer;
    while (reader.nextPeer(&peer)) {
        fuzzCheck(peer.addresses.size() <= kMaxAddressesPerPeer);
        for (const WireAddress& a : peer.addresses)
            fuzzCheck(!a.linkLocal() && (a.length == 7 || a.length == 19));
        fuzzCheck(peer.identity >= data && peer.identity + peer.identityLength <= data + size);
        peers.push_back({ GroupBytes(peer.identity, peer.identity + peer.identityLength), peer.age, peer.addresses });
    }
    // nextPeer returns false both at the end and on a bad entry; only failed() tells them apart.
    if (reader.failed())
        return 0;
    ReportWriter writer(header.full, header.overConnected, header.hasObserved ? &header.observed : nullptr, header.addresses);
    for (const Peer& p : peers)
        writer.addPeer(p.identity.data(), p.identity.size(), p.age, p.addresses);
    ReportReader again(writer.bytes().data(), writer.bytes().size());
    ReportHeader h2;
    fuzzCheck(again.readHeader(&h2));
    fuzzCheck(h2.full == header.full && h2.overConnected == header.overConnected && h2.hasObserved == header.hasObserved &&
              h2.addresses.size() == header.addresses.size());
    size_t i = 0;
    while (again.nextPeer(&peer)) {
        // The bound on i comes first, so an extra peer fails here before peers[i] is read.
        fuzzCheck(i < peers.size() && peer.age == peers[i].age && peer.addresses.size() == peers[i].addresses.size());
        fuzzCheck(GroupBytes(peer.identity, peer.identity + peer.identityLength) == peers[i].identity);
        ++i;
    }
    // Catches lost peers: with 3 written and 2 read back, the loop passes and i stays 2.
    fuzzCheck(!again.failed() && i == peers.size());
    return 0;
}
