// Outside bytes in a group datagram, both ways: as a whole datagram, and as
// the option list inside a datagram that passes the tag (sealed here under
// fixed keys, as a member of the group would). What must hold: the size
// check drops exactly the datagrams of more than 8192 bytes, fewer than 8
// or a ciphertext of partial blocks; a sealed list opens again to itself
// and its zero filling; the option walk keeps only 32-byte announcements,
// never gathers more value bytes than the list holds, and reads the
// filling as nothing.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/engine/GroupDatagram.h"

#include <algorithm>
#include <cstring>

namespace {

GroupDatagramCipher* cipher;

size_t valueBytes(const GroupDatagramOptions& o)
{
    size_t n = o.streamId.size();
    for (const auto* list : { &o.fragments, &o.announcements, &o.memberHints, &o.streamOffers })
        for (const GroupBytes& value : *list)
            n += value.size();
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    static const char identity[] = "G:011b00";
    uint8_t key[16];
    for (int i = 0; i < 16; ++i)
        key[i] = uint8_t(i * 17 + 3);
    cipher = new GroupDatagramCipher;
    cipher->setKeys(key, reinterpret_cast<const uint8_t*>(identity), sizeof identity - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> plain;
    const GroupDatagramCipher::Result whole = cipher->open(data, size, plain);
    const bool sizeOk = size <= 8192 && size >= 8 && (size - 8) % 16 == 0;
    fuzzCheck((whole == GroupDatagramCipher::kBadSize) == !sizeOk);
    fuzzCheck(whole != GroupDatagramCipher::kNoKeys);
    if (whole == GroupDatagramCipher::kOpened)
        fuzzCheck(plain.size() == size - 8);

    std::vector<uint8_t> sealed;
    const bool fits = (size + 15) / 16 * 16 + 8 <= 8192;
    fuzzCheck(cipher->seal(data, size, sealed) == fits);
    if (!fits)
        return 0;
    fuzzCheck(sealed.size() == (size + 15) / 16 * 16 + 8);
    fuzzCheck(cipher->open(sealed.data(), sealed.size(), plain) == GroupDatagramCipher::kOpened);
    fuzzCheck(plain.size() == sealed.size() - 8 && (size == 0 || std::memcmp(plain.data(), data, size) == 0));
    fuzzCheck(std::all_of(plain.begin() + long(size), plain.end(), [](uint8_t b) { return b == 0; }));
    // A flipped tag bit fails.
    sealed.back() ^= 0x10;
    fuzzCheck(cipher->open(sealed.data(), sealed.size(), plain) == GroupDatagramCipher::kBadTag);

    GroupDatagramOptions options;
    options.read(data, size);
    GroupDatagramOptions filled;
    std::vector<uint8_t> padded(data, data + size);
    padded.resize((size + 15) / 16 * 16, 0);
    filled.read(padded.data(), padded.size());
    for (const GroupBytes& a : options.announcements)
        fuzzCheck(a.size() == GroupDatagramOptions::kFingerprintBytes);
    fuzzCheck(valueBytes(options) <= size);
    // Zero filling after a list that read to its end adds nothing.
    if (!options.truncated) {
        fuzzCheck(!filled.truncated && valueBytes(filled) == valueBytes(options));
        fuzzCheck(filled.fragments.size() == options.fragments.size() && filled.solicit == options.solicit &&
                  filled.announcements.size() == options.announcements.size());
    }
    return 0;
}
