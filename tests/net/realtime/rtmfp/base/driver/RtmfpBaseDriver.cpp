// rtmfpbasedriver: the peer-to-peer library's base over lines of standard
// input, for the differential test against Python's integers, ipaddress
// module and a set model (check_differentials.py).
//
//   rtmfpbasedriver vlu      lines "N": "HEX-ENCODING DECODED CONSUMED"
//   rtmfpbasedriver u256     lines "add A B", "sub A B", "neg A", "shr A", "lt A B",
//                            "dist A B", "arc P Q R", "frac A", "fromfrac X" (X a C99
//                            hexadecimal double): the result (64 hex digits, 0/1, or %a)
//   rtmfpbasedriver ranges   lines "add S E", "remove S E", "complement", "intersect S E":
//                            the set after each ("S-E ..." then " #CARDINALITY")
//   rtmfpbasedriver ipv6     lines of 32 hex digits: the address text

#include "gc/heap/GCHeap.h"
#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/base/RtmfpUInt256.h"

#include <netinet/in.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

RtmfpUInt256 parse256(const std::string& hex)
{
    uint8_t bytes[32];
    for (int i = 0; i < 32; ++i)
        bytes[i] = uint8_t(std::stoul(hex.substr(size_t(2 * i), 2), nullptr, 16));
    RtmfpUInt256 n;
    n.fromBytes(bytes);
    return n;
}

std::string hex256(const RtmfpUInt256& n)
{
    uint8_t bytes[32];
    n.toBytes(bytes);
    char out[65];
    for (int i = 0; i < 32; ++i)
        std::snprintf(out + 2 * i, 3, "%02x", bytes[i]);
    return out;
}

void vlu()
{
    for (std::string line; std::getline(std::cin, line);) {
        const uint64_t v = std::stoull(line);
        uint8_t bytes[kVluMaxBytes];
        const int n = vluEncode(v, bytes);
        uint64_t back = 0;
        const int used = vluDecode(bytes, &back, bytes + n);
        for (int i = 0; i < n; ++i)
            std::printf("%02x", bytes[i]);
        std::printf(" %llu %d\n", static_cast<unsigned long long>(back), used);
    }
}

void u256()
{
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string op, a, b, c;
        in >> op >> a >> b >> c;
        RtmfpUInt256 out;
        if (op == "add")
            RtmfpUInt256::add(parse256(a), parse256(b), out);
        else if (op == "sub")
            RtmfpUInt256::subtract(parse256(a), parse256(b), out);
        else if (op == "neg")
            RtmfpUInt256::negate(parse256(a), out);
        else if (op == "shr")
            RtmfpUInt256::shiftRight(parse256(a), out);
        else if (op == "dist")
            RtmfpUInt256::ringDistance(parse256(a), parse256(b), out);
        else if (op == "fromfrac")
            RtmfpUInt256::fromFraction(std::strtod(a.c_str(), nullptr), out);
        if (op == "lt")
            std::printf("%d\n", RtmfpUInt256::lessThan(parse256(a), parse256(b)) ? 1 : 0);
        else if (op == "arc")
            std::printf("%d\n", RtmfpUInt256::inClockwiseArc(parse256(a), parse256(b), parse256(c)) ? 1 : 0);
        else if (op == "frac")
            std::printf("%a\n", parse256(a).toFraction());
        else
            std::printf("%s\n", hex256(out).c_str());
    }
}

void ranges()
{
    auto* set = new RtmfpRangeSet;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string op;
        unsigned long long s = 0, e = 0;
        in >> op >> s >> e;
        if (op == "add") {
            set->addRange(s, e);
        } else if (op == "remove") {
            set->removeRange(s, e);
        } else if (op == "complement") {
            auto* complement = new RtmfpRangeSet;
            complement->addComplement(*set);
            set->release();
            set = complement;
        } else if (op == "intersect") {
            RtmfpRangeSet other;
            other.addRange(s, e);
            set->intersect(other);
        }
        std::string text;
        set->forEachRange(
            [](uint64_t start, uint64_t end, void* t) {
                auto* out = static_cast<std::string*>(t);
                *out += (out->empty() ? "" : " ") + std::to_string(start) + "-" + std::to_string(end);
                return 1;
            },
            &text);
        std::printf("%s #%llu\n", text.c_str(), static_cast<unsigned long long>(set->cardinality()));
    }
    set->release();
}

void ipv6()
{
    for (std::string line; std::getline(std::cin, line);) {
        sockaddr_in6 a {};
        a.sin6_family = AF_INET6;
        for (int i = 0; i < 16; ++i)
            a.sin6_addr.s6_addr[i] = uint8_t(std::stoul(line.substr(size_t(2 * i), 2), nullptr, 16));
        RtmfpSocketAddress address;
        address.setSocketAddress(reinterpret_cast<sockaddr*>(&a));
        std::string text;
        address.toText(text, true);
        std::printf("%s\n", text.c_str());
    }
}

}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // The library's memory comes from the process heap.
    KKgc::GCHeap::init();
    if (mode == "vlu")
        vlu();
    else if (mode == "u256")
        u256();
    else if (mode == "ranges")
        ranges();
    else if (mode == "ipv6")
        ipv6();
    else {
        std::fprintf(stderr, "rtmfpbasedriver: the mode is vlu, u256, ranges or ipv6\n");
        return 2;
    }
    KKgc::GCHeap::destroy();
    return 0;
}
