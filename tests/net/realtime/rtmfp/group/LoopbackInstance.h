#pragma once
// An RTMFP instance on a UDP socket on 127.0.0.1 with the flow signature
// codec (groups on), its keys from a seeded source: what the group tests'
// and the engine tests' members stand on. A member makes its service or
// engine over 'instance' and releases it in its own destructor, before
// this releases the instance.

#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/session/InstanceHost.h"

#include "net/realtime/rtmfp/group/GroupMessages.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"

#include <cstdint>

struct LoopbackInstance {
    explicit LoopbackInstance(uint32_t seed)
    {
        crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(seed));
        codec = new FlowSignatureCodec;
        codec->setGroupsEnabled(1);
        bound = host.bindLoopback();
        instance = RtmfpInstance::create(&host, &host, crypto, codec, seed);
        slot = instance->addInterface(1);
    }
    ~LoopbackInstance()
    {
        rtmfpRelease(instance);
        codec->release();
        crypto->release();
    }
    LoopbackInstance(const LoopbackInstance&) = delete;
    LoopbackInstance& operator=(const LoopbackInstance&) = delete;

    // The socket's address as group messages carry it.
    rtmfpgroup::WireAddress address() const
    {
        uint8_t bytes[19];
        RtmfpSocketAddress copy;
        copy.assign(host.local);
        copy.setOrigin(1);
        const int n = copy.encode(bytes);
        rtmfpgroup::WireAddress out;
        out.read(bytes, bytes + n);
        return out;
    }

    InstanceHost host;
    RtmfpCryptoAdapter* crypto;
    FlowSignatureCodec* codec;
    RtmfpInstance* instance;
    int32_t slot;
    bool bound;
};
