// Writes the clip-action fuzzer's corpus: player_display_clip_actions_fuzz_seeds <dir>.
// Each seed is the version byte, a key code and a clip-action block from
// the movie writer: blocks of old and new movies, key presses, and blocks
// with malformed lengths or cut short.

#include "tools/qvx/QvxWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qvx;

void write(const std::string& folder, const std::string& name, int version, uint8_t key, const std::vector<uint8_t>& block,
    size_t keep = SIZE_MAX)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.put(char(version >= 6 ? 1 : 0));
    out.put(char(key));
    out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(std::min(keep, block.size())));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: player_display_clip_actions_fuzz_seeds <dir>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<uint8_t> stop = { 0x07, 0x00 };
    const std::vector<ClipAction> plain = { { 0x1 | 0x10, 0, stop, {} }, { 0x2, 0, stop, {} }, { 0x4, 0, { 0x06, 0x00 }, {} } };
    const std::vector<ClipAction> keys = { { 0x20000, 13, stop, {} }, { 0x20000 | 0x40, 14, stop, {} }, { 0x40000, 0, stop, {} } };
    const std::vector<ClipAction> broken = { { 0x1, 0, stop, {} }, { 0x1, 0, stop, 0x80000002u }, { 0x1, 0, stop, {} } };
    const std::vector<ClipAction> emptyKey = { { 0x1, 0, stop, {} }, { 0x20001, 13, {}, 0u }, { 0x1, 0, stop, {} } };
    const std::vector<uint8_t> wide = clipActionBlock(plain, 6);
    write(folder, "version5", 5, 0, clipActionBlock(plain, 5));
    write(folder, "version6", 6, 0, wide);
    write(folder, "key-presses", 6, 13, clipActionBlock(keys, 6));
    write(folder, "top-bit-length", 6, 0, clipActionBlock(broken, 6));
    write(folder, "empty-key-press", 6, 13, clipActionBlock(emptyKey, 6));
    write(folder, "events-beyond-the-actions", 6, 0, clipActionBlock(plain, 6, 0xffffffffu));
    write(folder, "cut-in-length", 6, 0, wide, 10);
    write(folder, "cut-in-actions", 6, 0, wide, wide.size() - 5);
    return 0;
}
