// Writes the sprite-nesting fuzzer's corpus: tools_qvxrun_sprite_nesting_fuzz_seeds <dir>.
// The seeds are the graphs of the hostile-movie fixtures (a sprite placing
// itself, two placing each other, a chain of every sprite) and a cycle of
// three with removals, each played for more frames than the nesting limit.

#include "fuzz/tools/qvxrun/SpriteNesting.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Sprite 'placer' (0-based) places character 'placed' in 'frame'.
struct Edge {
    int placer, frame, placed;
};

void write(const std::string& path, uint8_t frames, uint8_t root, const std::vector<Edge>& edges)
{
    std::vector<uint8_t> bytes { frames, root };
    for (const Edge& e : edges)
        bytes.insert(bytes.end(), { uint8_t(e.placer), uint8_t(e.frame), uint8_t(e.placed) });
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <dir>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // Sprite n (0-based) has the character id n + 2.
    write(dir + "/itself", 200, 0, { { 0, 0, 1 }, { 0, 0, 2 } });
    write(dir + "/each-other", 200, 0, { { 0, 0, 1 }, { 0, 0, 3 }, { 1, 0, 2 } });
    std::vector<Edge> chain;
    for (int s = 0; s < coreplayer::fuzz::kSprites; ++s) {
        chain.push_back({ s, 0, 1 });
        if (s > 0)
            chain.push_back({ s, 0, s + 1 });
    }
    write(dir + "/chain", 255, uint8_t(coreplayer::fuzz::kSprites - 1), chain);
    write(dir + "/cycle-of-three", 150, 0,
          { { 0, 0, 3 }, { 1, 1, 4 }, { 2, 2, 2 }, { 0, 2, 0 }, { 1, 3, 1 }, { 2, 3, 0 } });
    return 0;
}
