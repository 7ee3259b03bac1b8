// Outside text as a group address (a NetGroup's sendToNearest target and
// range) and as a peer ID. What must hold: an address text is read exactly
// when its first 64 characters (up to a zero) are hex digits, and reads as
// those digits in lower case followed by zeros; a peer ID converts exactly
// when it is an even number of hex digits.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/engine/GroupAddressText.h"

#include <cctype>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string head = text.substr(0, text.find('\0')).substr(0, 64);
    bool hex = true;
    for (char c : head)
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    RtmfpUInt256 address;
    const bool read = rtmfpgroup::parseGroupAddressText(text.c_str(), address);
    fuzzCheck(read == hex);
    if (read) {
        std::string expected;
        for (char c : head)
            expected += char(std::tolower(static_cast<unsigned char>(c)));
        expected.resize(64, '0');
        fuzzCheck(rtmfpgroup::groupAddressText(address) == expected);
    }
    bool peerHex = text.size() % 2 == 0;
    for (char c : text)
        peerHex = peerHex && std::isxdigit(static_cast<unsigned char>(c));
    fuzzCheck(rtmfpgroup::convertPeerIdToGroupAddress(text, address) == peerHex);
    return 0;
}
