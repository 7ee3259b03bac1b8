// Writes the button records fuzzer's corpus: player_display_button_fuzz_seeds <dir>.
// Each seed is the target's mode byte (bit 0 the newer movie, whose
// characters are 5-8, else 1-4; bit 1 the second record format; bit 2 the
// bytes also as colour transforms; bits 3-5 the first state; bit 6 bounds
// with strokes; bit 7 the state change's flag) and a button body after its
// character id, from the movie writer: records of every state set, with
// colour transforms, filters and blend modes in the second format, actions;
// then records naming characters the movie lacks, and bodies cut short.

#include "tools/qvx/QvxWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qvx;

// The body of the only tag of 'tags', after its header and character id.
std::vector<uint8_t> bodyAfterId(const TagList& tags)
{
    const std::vector<uint8_t>& b = tags.bytes();
    const uint16_t header = uint16_t(b[0] | b[1] << 8);
    const size_t start = (header & 0x3f) == 0x3f ? 6 : 2;
    return std::vector<uint8_t>(b.begin() + long(start + 2), b.end());
}

void write(const std::string& folder, const std::string& name, uint8_t mode, const std::vector<uint8_t>& body, size_t keep = SIZE_MAX)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.put(char(mode));
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(std::min(keep, body.size())));
}

std::vector<ButtonRecord> records(uint16_t first, bool effects)
{
    std::vector<ButtonRecord> r(4);
    const uint8_t states[] = { 1, 2 | 4, 8, 1 | 2 | 4 | 8 };
    for (size_t i = 0; i < r.size(); ++i) {
        r[i].states = states[i];
        r[i].character = uint16_t(first + i);
        r[i].depth = uint16_t(1 + i);
        r[i].matrix = Matrix { 0x10000, 0, 0, 0x10000, int32_t(100 * i), 50 };
        r[i].colorTransform.mul = { 128, 256, 256, 200 };
        r[i].colorTransform.add = { 10, -10, 0, 0 };
    }
    if (effects) {
        Filter glow;
        glow.id = Filter::Glow;
        glow.color = { 255, 0, 0, 255 };
        r[1].filters = FilterList { std::nullopt, { Filter {}, glow } };
        r[2].blendMode = 3;
        r[3].blendMode = 200;   // past the modes there are
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: player_display_button_fuzz_seeds <dir>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<uint8_t> stop = { 0x07, 0x00 };   // stop, end of actions
    const std::vector<ButtonAction> actions = { { 0x0008, stop }, { 0x0001, stop } };
    TagList older2, newer2, older1, missing, effectsOlder;
    older2.defineButton2(900, false, records(1, false), actions);
    newer2.defineButton2(900, true, records(5, true), actions);
    effectsOlder.defineButton2(900, false, records(1, true));
    older1.defineButton(900, records(1, false), stop);
    missing.defineButton2(900, false, records(40, false));
    const std::vector<uint8_t> two = bodyAfterId(newer2);
    write(folder, "format2-older", 0x02, bodyAfterId(older2));
    write(folder, "format2-newer-effects", 0x03 | 0x40, two);
    write(folder, "format2-older-effects", 0x02 | 0x08 | 0x80, bodyAfterId(effectsOlder));
    write(folder, "format2-as-colour-transforms", 0x06 | 0x10, bodyAfterId(older2));
    write(folder, "format1-older", 0x00, bodyAfterId(older1));
    write(folder, "format1-newer-states", 0x01 | 0x18, bodyAfterId(older1));
    write(folder, "characters-missing", 0x02, bodyAfterId(missing));
    write(folder, "format2-cut-in-records", 0x03, two, two.size() / 3);
    write(folder, "format2-cut-in-actions", 0x03, two, two.size() - 3);
    write(folder, "format1-cut", 0x00, bodyAfterId(older1), 5);
    return 0;
}
