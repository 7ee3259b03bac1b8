// Outside bytes as a packet under the default key and under negotiated
// sessions (with and without HMAC, with sequence numbers): a packet taken
// comes out no longer than it went in. Then the bytes as a plaintext in the
// other direction (whose window the first part cannot touch): what one side
// encrypts the other decrypts to the bytes and their fill, and a second
// delivery of it is refused under a session.

#include "fuzz/net/realtime/rtmfp/crypto/DecryptPairs.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Held from a pointer that is never destroyed, so that the leak check at
// exit sees the sessions reachable.
std::vector<DecryptPair>& pairs = *new std::vector<DecryptPair>;

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    pairs = openDecryptPairs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out(size + 1);
    for (DecryptPair& p : pairs) {
        size_t length = 0;
        if (p.a->decrypt(p.sa, data, size, out.data(), &length))
            fuzzCheck(length <= size);
    }
    std::vector<uint8_t> plain(data, data + size);
    plain.resize(size + kEncryptFillRoom);
    std::vector<uint8_t> packet(size + 64), back(size + 64);
    for (DecryptPair& p : pairs) {
        size_t length = 0, backLength = 0;
        fuzzCheck(p.a->encrypt(p.sa, plain.data(), size, packet.data(), &length));
        fuzzCheck(p.b->decrypt(p.sb, packet.data(), length, back.data(), &backLength));
        fuzzCheck(backLength >= size && (size == 0 || std::memcmp(back.data(), data, size) == 0));
        for (size_t i = size; i < backLength; ++i)
            fuzzCheck(back[i] == 0xff);
        // The default key has no sequence numbers and takes a packet twice.
        fuzzCheck(p.b->decrypt(p.sb, packet.data(), length, back.data(), &backLength) == (p.sb == nullptr));
    }
    return 0;
}
