#pragma once
// The session keying component each side of a session opening sends: an
// option list with the sender's Diffie-Hellman public key (or a reference
// to the static key in its certificate), extra randomness, and the HMAC and
// session sequence number negotiations.

#include <cstddef>
#include <cstdint>

class RtmfpBuffer;

enum RtmfpKeyingOption : uint64_t {
    kKeyingEphemeralKey = 0x0d,
    kKeyingExtraRandomness = 0x0e,
    kKeyingHmacNegotiation = 0x1a,
    kKeyingStaticKeyReference = 0x1d,
    kKeyingSequenceNegotiation = 0x1e,
};

// Negotiation flags of 0x1a and 0x1e.
enum RtmfpNegotiationFlags : uint8_t {
    kNegotiateAsk = 0x01,       // the far end should send
    kNegotiateWhenAsked = 0x02, // this end sends when asked
    kNegotiateAlways = 0x04,    // this end always sends
};

constexpr size_t kExtraRandomnessBytes = 64;
constexpr uint32_t kHmacLengthMin = 4;
constexpr uint32_t kHmacLengthMax = 32;

// A parsed component; the public key points into the parsed bytes.
struct RtmfpKeyingComponent {
    int32_t group = -1;
    bool staticReference = false;
    const uint8_t* publicKey = nullptr;
    size_t publicKeyLength = 0;
    uint8_t hmacFlags = 0;
    uint32_t hmacLength = 0;
    uint8_t sequenceFlags = 0;
};

// Markers and unknown types are skipped. Fails on a malformed option, a
// second group option, a group the table does not hold, an empty
// negotiation value or an HMAC length outside its range for the flags.
bool parseKeyingComponent(const uint8_t* bytes, size_t length, RtmfpKeyingComponent* out);

// The flags a side's send and receive modes give.
uint8_t negotiationFlags(int sendMode, int receiveMode);
// Appends 0x1a (flags, length) and 0x1e (flags).
bool appendNegotiations(int hmacSendMode, int hmacReceiveMode, uint32_t hmacSendLength, int sequenceSendMode, int sequenceReceiveMode,
                        RtmfpBuffer* out);
