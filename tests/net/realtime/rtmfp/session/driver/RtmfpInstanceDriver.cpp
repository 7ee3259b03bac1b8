// rtmfpinstancedriver: one instance on a UDP socket on 127.0.0.1, with the
// manual clock, driven over lines of standard input for the initiator test
// (check_instance.py). It first prints "port N", "certificate HEX" and
// "discriminator HEX"; then each command answers one line:
//
//   recv        takes one datagram (waiting at most 3 s), completes the
//               events it caused and runs the sends:
//               "done events=C,C,... sent=N sessions=N pending=N" (or
//               "timeout")
//   advance MS  moves the clock as a host loop would, sleeping at most
//               sleepTime each step: "done tick=SECONDS sent=N"
//   open PORT   opens a session to 127.0.0.1:PORT (no discriminator) and
//               sends its IHello: "done sent=N"
//   session ID  the open session ID: "done id=N far=N near=HEX
//               farnonce=HEX pings=N" (or "none")
//   send ID N SIZE  writes N messages of SIZE bytes (message k all bytes
//               k + 1) on a sending flow of session ID (made at the first
//               send, with the metadata "driver") and runs the sends:
//               "done sent=N flow=ID"
//   flow ID     that flow: "done inflight=N queued=N window=N"
//   messages    what the receiving flows (each accepted in order) handed
//               over: "done count=N last=HEX"
//   quit
//
// Each "recv" answer also gives "open=N", the sessions open.

#include "gc/heap/GCHeap.h"
#include "tests/net/realtime/rtmfp/crypto/HexText.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/session/InstanceHost.h"

#include "net/realtime/rtmfp/session/RtmfpFlowListener.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

struct Messages : RtmfpFlowListener {
    void onNewRecvFlow(RtmfpRecvFlow* flow) override { flow->accept(1 << 20, nullptr, RtmfpRecvFlow::kInOrder); }
    void onMessage(RtmfpRecvFlow*, RtmfpObject*, const uint8_t* bytes, size_t length, uint64_t, uint32_t) override
    {
        ++count;
        last.assign(bytes, bytes + length);
    }
    int count = 0;
    std::vector<uint8_t> last;
};

int openCount(RtmfpInstance* instance)
{
    int count = 0;
    for (uint32_t id = 1; id < 256; ++id)
        if (RtmfpSession* s = instance->sessionAt(id); s && s->state() == RtmfpSession::kOpen)
            ++count;
    return count;
}

std::string nonceText(RtmfpCryptoAdapter* crypto, const RtmfpSessionCrypto* keys, bool near)
{
    uint8_t bytes[32];
    const size_t n = near ? crypto->copyNearNonce(keys, bytes, sizeof bytes) : crypto->copyFarNonce(keys, bytes, sizeof bytes);
    return hexOf(bytes, n);
}

int run()
{
    InstanceHost host;
    if (!host.bindLoopback())
        return 1;
    auto* crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(7016));
    RtmfpInstance* instance = RtmfpInstance::create(&host, &host, crypto, &host);
    if (!instance)
        return 1;
    const int32_t slot = instance->addInterface(1);
    uint16_t port = 0;
    host.local.getPort(port);
    RtmfpBuffer* discriminator = nullptr;
    crypto->encodeDiscriminator(&crypto->ownDiscriminator(), &discriminator);
    const RtmfpBuffer& certificate = crypto->ownCertificate().bytes();
    std::cout << "port " << port << "\ncertificate " << hexOf(certificate.data(), certificate.length()) << "\ndiscriminator "
              << hexOf(discriminator->data(), discriminator->length()) << std::endl;
    discriminator->release();
    Messages messages;
    instance->setFlowListener(&messages);
    std::map<uint32_t, RtmfpSendFlow*> flows;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        const size_t sent = host.sent.size();
        const size_t posted = host.posted.size();
        if (command == "recv") {
            if (!host.receive(instance, slot, 3000)) {
                std::cout << "timeout" << std::endl;
                continue;
            }
            host.settle(instance, slot);
            std::string events;
            for (size_t i = posted; i < host.posted.size(); ++i)
                events += (events.empty() ? "" : ",") + std::to_string(host.posted[i]);
            const int open = openCount(instance);
            std::cout << "done events=" << events << " sent=" << host.sent.size() - sent << " sessions=" << instance->sessionCount()
                      << " pending=" << instance->pendingCount() << " open=" << open << std::endl;
        } else if (command == "advance") {
            int32_t ms = 0;
            words >> ms;
            host.advance(instance, slot, ms);
            std::cout << "done tick=" << instance->secondsTick() << " sent=" << host.sent.size() - sent << std::endl;
        } else if (command == "open") {
            uint16_t port = 0;
            words >> port;
            sockaddr_in a {};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            RtmfpSocketAddress to(reinterpret_cast<sockaddr*>(&a));
            RtmfpSession* session = instance->createSession();
            RtmfpBuffer none;
            const bool opened = session && session->openTo(none, to);
            host.settle(instance, slot);
            std::cout << (opened ? "done" : "failed") << " sent=" << host.sent.size() - sent << std::endl;
        } else if (command == "session") {
            uint32_t id = 0;
            words >> id;
            RtmfpSession* s = instance->sessionAt(id);
            if (!s || s->state() != RtmfpSession::kOpen)
                std::cout << "none" << std::endl;
            else
                std::cout << "done id=" << s->id() << " far=" << s->farSessionId() << " near=" << nonceText(crypto, s->keys(), true)
                          << " farnonce=" << nonceText(crypto, s->keys(), false) << " pings=" << s->pingsReceived() << std::endl;
        } else if (command == "send") {
            uint32_t id = 0;
            int count = 0;
            size_t size = 0;
            words >> id >> count >> size;
            RtmfpSession* s = instance->sessionAt(id);
            RtmfpSendFlow*& flow = flows[id];
            if (s && !flow) {
                flow = new RtmfpSendFlow(instance, 1 << 20, 1);
                flow->bindSession(s);
                s->addFlow(flow);
                flow->addOption(0, reinterpret_cast<const uint8_t*>("driver"), 6);
            }
            bool written = flow != nullptr;
            for (int k = 0; written && k < count; ++k) {
                const std::vector<uint8_t> bytes(size, uint8_t(k + 1));
                written = flow->write(bytes.data(), bytes.size());
            }
            host.settle(instance, slot);
            std::cout << (written ? "done" : "failed") << " sent=" << host.sent.size() - sent << " flow=" << (flow ? flow->flowId() : 0)
                      << std::endl;
        } else if (command == "flow") {
            uint32_t id = 0;
            words >> id;
            const RtmfpSendFlow* flow = flows.count(id) ? flows[id] : nullptr;
            if (!flow)
                std::cout << "none" << std::endl;
            else
                std::cout << "done inflight=" << flow->session()->fragmentsInFlight() << " queued=" << flow->queuedFragments()
                          << " window=" << flow->peerWindow() << std::endl;
        } else if (command == "messages") {
            std::cout << "done count=" << messages.count << " last=" << hexOf(messages.last.data(), messages.last.size()) << std::endl;
        } else if (command == "quit") {
            break;
        } else {
            std::cout << "unknown" << std::endl;
        }
    }
    for (auto& [id, flow] : flows)
        rtmfpRelease(flow);
    instance->release();
    crypto->release();
    return 0;
}

}

int main()
{
    KKgc::GCHeap::init();
    const int status = run();
    KKgc::GCHeap::destroy();
    return status;
}
