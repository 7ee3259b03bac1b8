// Writes the movie stream fuzzer's corpus: player_display_movie_stream_fuzz_seeds <dir>.
// Each seed is a mode byte and a writer file with a plain, zlib or LZMA body.

#include "tools/qvx/QvxWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each frame places the same shape, id 1, at a new depth and 50 units further right, without
// removing the earlier ones, so three frames end with three copies at 0, 50 and 100. The writer is
// returned before finish, leaving the caller to choose the body's compression.
qvx::QvxWriter movie(int frames, uint32_t attributes)
{
    qvx::QvxWriter w(10, { 0, 4000, 0, 3000 }, 12 << 8);
    w.fileAttributes(attributes);
    qvx::Shape s;
    s.bounds = { 0, 100, 0, 100 };
    s.fills = { { 10, 20, 30, 255 } };
    s.moveTo(0, 0).fill0(1).lineBy(100, 0).lineBy(0, 100).lineBy(-100, 0).lineBy(0, -100);
    w.defineShape(1, 1, s);
    for (int f = 0; f < frames; ++f) {
        qvx::Placement p;
        p.depth = uint16_t(f + 1);
        p.character = 1;
        p.matrix = qvx::Matrix { 0x10000, 0, 0, 0x10000, f * 50, 0 };
        w.placeObject(p).showFrame();
    }
    w.end();
    return w;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <dir>\n", argv[0]);
        return 2;
    }
    const qvx::Body bodies[] = { qvx::Body::Plain, qvx::Body::Zlib, qvx::Body::Lzma };
    int n = 0;
    for (qvx::Body body : bodies) {
        for (uint32_t attributes : { 0u, 0x08u }) {
            // 0x40 makes the fuzzer hold the pieces before resuming them; 0xe3 also resumes with
            // false and completes the load as failed.
            for (uint8_t mode : { uint8_t(0x00), uint8_t(0x07), uint8_t(0x41), uint8_t(0xe3) }) {
                qvx::ContainerOptions options;
                options.body = body;
                // n also counts the modes, so the frame count stays tied to the mode: 0x00 has one
                // frame and 0xe3 four.
                const std::vector<uint8_t> file = movie(1 + n % 4, attributes).finish(options);
                std::ofstream out(std::string(argv[1]) + "/seed-" + std::to_string(n++), std::ios::binary);
                out.put(char(mode));
                out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
            }
        }
    }
    return 0;
}
