// Writes the decryption target's corpus: net_realtime_rtmfp_decrypt_fuzz_seeds <dir>.
// Packets sealed by the far side of each of the target's pairs (the same
// seeds give the same keys), so the target's first part takes them: a
// startup packet with a hello chunk, a session packet with a ping and an
// acknowledgement, the lengths around the cipher's block, then copies cut
// short, with a flipped byte, and repeated.

#include "fuzz/net/realtime/rtmfp/crypto/DecryptPairs.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Held from a pointer that is never destroyed, as in the target; the
// second set, made the same way, checks that the keys come from the seeds
// alone (else the target would hold other keys and refuse every packet).
std::vector<DecryptPair>& pairs = *new std::vector<DecryptPair>;
std::vector<DecryptPair>& again = *new std::vector<DecryptPair>;

void write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> seal(DecryptPair& p, std::vector<uint8_t> plain)
{
    const size_t length = plain.size();
    plain.resize(length + kEncryptFillRoom);
    std::vector<uint8_t> packet(length + 64);
    size_t packetLength = 0;
    fuzzCheck(p.b->encrypt(p.sb, plain.data(), length, packet.data(), &packetLength));
    packet.resize(packetLength);
    return packet;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: net_realtime_rtmfp_decrypt_fuzz_seeds <dir>\n");
        return 2;
    }
    const std::string folder = argv[1];
    startLibraryHeap();
    pairs = openDecryptPairs();
    again = openDecryptPairs();
    // Flags, a timestamp, then chunks (type, 16-bit length, value).
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> plaintexts = {
        { "hello", { 0x0b, 0x12, 0x34, 0x30, 0x00, 0x08, 0x05, 0x0f, 'p', 'e', 'e', 'r', '/', 'x', 0xff, 0x01 } },
        { "ping-ack", { 0x89, 0x00, 0x10, 0x00, 0x20, 0x01, 0x00, 0x01, 0x07, 0x51, 0x00, 0x04, 0x02, 0x7f, 0x01, 0x00 } },
        { "empty", {} },
        { "one", { 0x4c } },
        { "block-less-one", std::vector<uint8_t>(15, 0x33) },
        { "block", std::vector<uint8_t>(16, 0x44) },
        { "block-and-one", std::vector<uint8_t>(17, 0x55) },
        { "large", std::vector<uint8_t>(1180, 0x66) },
    };
    for (size_t i = 0; i < pairs.size(); ++i) {
        const std::string prefix = folder + "/pair" + std::to_string(i) + "-";
        for (const auto& [name, plain] : plaintexts) {
            const std::vector<uint8_t> packet = seal(pairs[i], plain);
            std::vector<uint8_t> opened(packet.size() + 1);
            size_t openedLength = 0;
            fuzzCheck(again[i].a->decrypt(again[i].sa, packet.data(), packet.size(), opened.data(), &openedLength));
            write(prefix + name, packet);
            if (name != "hello" && name != "large")
                continue;
            write(prefix + name + "-cut", std::vector<uint8_t>(packet.begin(), packet.begin() + long(packet.size() / 2)));
            std::vector<uint8_t> flipped = packet;
            flipped[flipped.size() - 3] ^= 0x20;
            write(prefix + name + "-flipped", flipped);
            std::vector<uint8_t> twice = packet;
            twice.insert(twice.end(), packet.begin(), packet.end());
            write(prefix + name + "-twice", twice);
        }
    }
    return 0;
}
