// Writes the shape-edges fuzzer's corpus: player_display_draw_fuzz_seeds <dir>.
// Each seed is a mode byte and the records of a writer-made shape, which
// follow the fuzzer's style table of that mode.

#include "fuzz/player/display/draw/ShapeEdgesFuzzStyles.h"

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Style indices must exist in fuzzStyles(which): 0 has no lines, only 1 sets both fills here, and
// 2 switches to its second line.
qvx::ShapeRecords records(int which)
{
    qvx::ShapeRecords r;
    const uint32_t lines = which == 0 ? 0 : 1;
    r.change({ std::pair { 0, 0 }, 1u, which == 1 ? std::optional<uint32_t>(2) : std::nullopt,
        lines ? std::optional<uint32_t>(lines) : std::nullopt, std::nullopt });
    // The deltas sum to zero, so this outline closes.
    r.lineBy(4000, 0).curveBy(800, 2000, -800, 2000).lineBy(-4000, 0).lineBy(0, -4000);
    r.change({ std::pair { 1000, 1000 }, std::nullopt, std::nullopt, which >= 2 ? std::optional<uint32_t>(2 - (which & 1)) : std::nullopt,
        std::nullopt });
    // This one stays open, ending at (1000, 1500), 500 below its start.
    r.lineBy(2000, 2000).curveBy(-1000, 500, -1000, -2000);
    if (which == 3) {
        // Replaces the tables midway; index 1 then means the first fill and line of table 1.
        qvx::StyleArrays more = fuzzStyles(1);
        r.change({ std::nullopt, 1u, std::nullopt, 1u, more });
        r.lineBy(300, 300);
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: player_display_draw_fuzz_seeds <dir>\n");
        return 2;
    }
    // The low two bits stay clear for the table number: 0x44 with table 3 becomes 0x47.
    const uint8_t modes[] = { 0x00, 0x04, 0x08, 0x10, 0x20, 0x44, 0x80 };
    int n = 0;
    for (int which = 0; which < 4; ++which) {
        const std::vector<uint8_t> prefix = fuzzStylePrefix(which);
        std::vector<uint8_t> body = qvx::shapeBody(fuzzStyleVersion(which), fuzzStyles(which), records(which));
        // The fuzzer puts this prefix back itself, so a seed keeps only the records. The cut
        // relies on shapeBody writing the same leading bytes with or without records.
        body.erase(body.begin(), body.begin() + std::ptrdiff_t(prefix.size()));
        for (uint8_t mode : modes) {
            std::ofstream out(std::string(argv[1]) + "/seed-" + std::to_string(n++), std::ios::binary);
            out.put(char(mode | which));
            out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
        }
    }
    return 0;
}
