#pragma once
// Startup packets built here, apart from the library's packet composer:
// a plain packet (flags, timestamp, chunks), sealed under the default key by
// the adapter and given a scrambled session id by hand; and the IIKeying an
// initiator adapter sends to a responder.

#include "tests/net/realtime/rtmfp/session/InstanceHost.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"

#include <initializer_list>

inline Bytes vlu(uint64_t n)
{
    uint8_t b[kVluMaxBytes];
    return Bytes(b, b + vluEncode(n, b));
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes counted(const Bytes& b) { return cat({ vlu(b.size()), b }); }

inline Bytes chunk(uint8_t type, const Bytes& value) { return cat({ { type, uint8_t(value.size() >> 8), uint8_t(value.size()) }, value }); }

inline Bytes bufferBytes(const RtmfpBuffer& b) { return Bytes(b.data(), b.data() + b.length()); }

// The endpoint discriminator an initiator opens to the adapter's owner with.
inline Bytes discriminatorOf(RtmfpCryptoAdapter* crypto)
{
    RtmfpBuffer* d = nullptr;
    Bytes out;
    if (crypto->encodeDiscriminator(&crypto->ownDiscriminator(), &d) && d)
        out = bufferBytes(*d);
    rtmfpRelease(d);
    return out;
}

// Flags 0x0b, timestamp 0, then the chunks.
inline Bytes startupPlain(std::initializer_list<Bytes> chunks) { return cat({ { 0x0b, 0, 0 }, cat(chunks) }); }

inline Bytes seal(RtmfpCryptoAdapter* crypto, Bytes plain, uint32_t id, RtmfpSessionCrypto* key = nullptr)
{
    const size_t n = plain.size();
    plain.resize(n + kEncryptFillRoom);
    Bytes out(4 + n + 64);
    size_t length = 0;
    if (!crypto->encrypt(key, plain.data(), n, out.data() + 4, &length))
        return {};
    out.resize(4 + length);
    for (size_t k = 0; k < 4; ++k)
        out[k] = uint8_t(id >> (8 * k)) ^ out[4 + k] ^ out[8 + k];
    return out;
}

inline RtmfpSocketAddress* loopback(uint16_t port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return new RtmfpSocketAddress(reinterpret_cast<sockaddr*>(&a));
}

// The IIKeying value an initiator (its adapter and session id) sends with
// a cookie echo to the responder of the certificate.
inline Bytes iikeyingValue(RtmfpCryptoAdapter* initiator, const RtmfpCertificate& responder, uint32_t id, const Bytes& cookie)
{
    RtmfpSessionCrypto* keys = nullptr;
    RtmfpBuffer* component = nullptr;
    if (!initiator->makeInitiatorKeyingComponent(&responder, &keys, &component))
        return {};
    Bytes value = cat({ { uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id) }, counted(cookie),
                        counted(bufferBytes(initiator->ownCertificate().bytes())), counted(bufferBytes(*component)), { 0x58 } });
    initiator->releaseSessionCrypto(keys);
    component->release();
    return value;
}

// Opens the session towards the discriminator's endpoint at the address.
inline bool openWith(RtmfpSession* session, const Bytes& discriminator, const RtmfpSocketAddress& to)
{
    RtmfpBuffer d(discriminator.data(), uint32_t(discriminator.size()));
    return session->openTo(d, to);
}
