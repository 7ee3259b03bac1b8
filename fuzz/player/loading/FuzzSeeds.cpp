// Writes fuzz corpora made by the movie-container writer: player_loading_fuzz_seeds <dir>.
// Container seeds begin with two bytes that seed the piece sizes.

#include "tools/qvx/QvxWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

void write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

qvx::QvxWriter movie(uint8_t version, int variant)
{
    qvx::QvxWriter w(version, { 0, 5500, 0, 4000 }, 30 << 8);
    w.fileAttributes(0x08).setBackgroundColor({ 1, 2, 3 });
    w.sceneAndFrameLabelData({ { 0, "Scene" } }, { { uint32_t(variant), "label" } });
    qvx::Shape s;
    s.bounds = { -100, 100, -100, 100 };
    s.fills = { { 10, 20, 30, 40 } };
    s.lines = { { 40, { 1, 1, 1 } } };
    s.moveTo(-100, -100).fill0(1).line(1).lineBy(200, 0).curveBy(0, 100, -100, 100).lineBy(-100, -200);
    w.defineShape(1 + variant % 4, 1, s);
    qvx::TagList inner;
    qvx::Placement p;
    p.character = 1;
    p.matrix = qvx::Matrix { 0x8000, 0x10, -0x10, 0x8000, 5, -5 };
    inner.placeObject(p).showFrame();
    w.defineSprite(2, inner);
    p.version = 2 + variant % 3;
    p.character = 2;
    p.name = "clip";
    p.colorTransform = qvx::ColorTransform { { 128, 256, 300, 256 }, { 0, -10, 20, 0 } };
    w.placeObject(p).frameLabel("f").showFrame();
    w.symbolClass({ { 0, "Main" }, { 2, "Clip" } }).exportAssets({ { 2, "Clip" } });
    std::vector<uint8_t> block(20, uint8_t(variant));
    qvx::CompiledBlockId id {};
    std::copy(block.begin(), block.end(), id.begin());
    w.doTvxReference(id).defineBinaryData(9, block).removeObject2(1).showFrame().end();
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: player_loading_fuzz_seeds <container-dir> <records-dir>\n");
        return 2;
    }
    std::string containers = argv[1];
    std::string records = argv[2];
    int n = 0;
    for (int variant = 0; variant < 4; ++variant) {
        qvx::QvxWriter w = movie(uint8_t(10 + variant), variant);
        for (qvx::Body body : { qvx::Body::Plain, qvx::Body::Zlib, qvx::Body::Lzma }) {
            qvx::ContainerOptions options;
            options.body = body;
            std::vector<uint8_t> file = w.finish(options);
            file.insert(file.begin(), { uint8_t(variant * 37), uint8_t(variant) });
            write(containers + "/movie" + std::to_string(n++), file);
        }
        // The movie's tag bytes, behind a prefix of reader choices.
        std::vector<uint8_t> tags = w.movieBytes();
        std::vector<uint8_t> seed { 31 };
        for (int i = 0; i < 31; ++i)
            seed.push_back(uint8_t(i * 7 + variant));
        seed.insert(seed.end(), tags.begin() + 8, tags.end());
        write(records + "/records" + std::to_string(variant), seed);
    }
    return 0;
}
