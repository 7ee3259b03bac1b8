// Writes fuzz corpora made by the movie-container writer: player_loading_fuzz_seeds <dir>.
// Container seeds begin with two bytes that seed the piece sizes.

#include "tools/qvx/BitWriter.h"
#include "tools/qvx/Mp3Frames.h"
#include "tools/qvx/QvxWriter.h"
#include "tools/qvx/RecordEncoding.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Opens in binary so the bytes land unchanged, and replaces an existing file of that name. The
// directory must already exist, as ofstream does not create one.
void write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds one small movie whose record versions follow the variant, so that the four variants main
// asks for reach different encodings of the same content. Ids tie the tags together: shape 1 sits
// inside sprite 2, which is then placed, named and exported.
qvx::QvxWriter movie(uint8_t version, int variant)
{
    qvx::QvxWriter w(version, { 0, 5500, 0, 4000 }, 30 << 8);
    w.fileAttributes(0x08).setBackgroundColor({ 1, 2, 3 });
    w.sceneAndFrameLabelData({ { 0, "Scene" } }, { { uint32_t(variant), "label" } });
    qvx::Shape s;
    s.bounds = { -100, 100, -100, 100 };
    s.fills = { { 10, 20, 30, 40 } };
    s.lines = { { 40, { 1, 1, 1 } } };
    // The deltas sum to zero on both axes, so the outline closes where it began.
    s.moveTo(-100, -100).fill0(1).line(1).lineBy(200, 0).curveBy(0, 100, -100, 100).lineBy(-100, -200);
    w.defineShape(1 + variant % 4, 1, s);
    qvx::TagList inner;
    qvx::Placement p;
    p.character = 1;
    p.matrix = qvx::Matrix { 0x8000, 0x10, -0x10, 0x8000, 5, -5 };
    inner.placeObject(p).showFrame();
    w.defineSprite(2, inner);
    // The placement is reused, so the matrix set for the inner one carries over. Variants 0 to 3
    // give versions 2, 3, 4 and 2.
    p.version = 2 + variant % 3;
    p.character = 2;
    p.name = "clip";
    p.colorTransform = qvx::ColorTransform { { 128, 256, 300, 256 }, { 0, -10, 20, 0 } };
    w.placeObject(p).frameLabel("f").showFrame();
    w.symbolClass({ { 0, "Main" }, { 2, "Clip" } }).exportAssets({ { 2, "Clip" } });
    std::vector<uint8_t> block(20, uint8_t(variant));
    qvx::CompiledBlockId id {};
    // The id must have room for all 20 bytes of the block.
    std::copy(block.begin(), block.end(), id.begin());
    // An event sound: whole frames, or (variant 3) a count beyond a cut frame.
    const std::vector<uint8_t> mp3 = qvx::silentMp3(uint32_t(1 + variant));
    if (variant == 3)
        w.defineSound(10, 0x2e, 1u << 20, std::span(mp3).first(mp3.size() - 50));
    else
        w.defineSoundMp3(10, mp3, uint16_t(variant * 500));
    w.doTvxReference(id).defineBinaryData(9, block).removeObject2(1).showFrame().end();
    return w;
}

// Filter lists: every id with varied fields, a long gradient, a cut record.
std::vector<uint8_t> filterList(int variant)
{
    qvx::FilterList list;
    for (uint8_t id = 0; id < 8; ++id) {
        qvx::Filter f;
        f.id = id;
        f.color = { uint8_t(id * 30), 0x40, uint8_t(variant), 0xc0 };
        f.blurX = qvx::Filter::fixed(2 + variant + id);
        f.blurY = qvx::Filter::fixed(1.5 * id);
        f.angle = qvx::Filter::fixed(0.3 * id - 1);
        // Runs from -1.5 to 1.5 over the variants, so both signs occur.
        f.distance = qvx::Filter::fixed(variant - 1.5);
        f.strength = uint16_t(0x80 * (id + 1));
        f.inner = id & 1;
        f.knockout = variant & 1;
        f.quality = uint8_t(1 + (id + variant) % 3);
        // Only id 4 gets the long list. Its last ratio is 19 * 12 = 228, so the ratios still rise
        // without wrapping a byte.
        for (int i = 0; i < (id == 4 ? 20 : 3); ++i) {
            f.colors.push_back({ uint8_t(i * 10), uint8_t(255 - i), 0, uint8_t(128 + i) });
            f.ratios.push_back(uint8_t(i * 12));
        }
        f.matrixX = 3;
        f.matrixY = uint8_t(1 + variant);
        // Variant 0 gives a divisor of zero.
        f.divisor = float(variant);
        f.bias = 2;
        // Twenty values cover the largest matrix, 3 by 4 in variant 3.
        for (int i = 0; i < 20; ++i)
            f.matrix.push_back(i % 6 == 0 ? 1.0f : 0.1f * float(i - variant));
        f.clamp = variant & 2;
        list.filters.push_back(f);
    }
    // The short record goes last, so the data ends inside it.
    if (variant == 3) {
        qvx::Filter cut;
        cut.id = 0;
        cut.raw = std::vector<uint8_t> { 1, 2, 3 };
        list.filters.push_back(cut);
    }
    qvx::BitWriter w;
    qvx::writeFilterList(w, list);
    return w.take();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: player_loading_fuzz_seeds <container-dir> <records-dir> [<filter-list-dir>]\n");
        return 2;
    }
    std::string containers = argv[1];
    std::string records = argv[2];
    // Counts across variants and body kinds, giving movie0 to movie11; variant 2 with Zlib is
    // movie7.
    int n = 0;
    for (int variant = 0; variant < 4; ++variant) {
        qvx::QvxWriter w = movie(uint8_t(10 + variant), variant);
        for (qvx::Body body : { qvx::Body::Plain, qvx::Body::Zlib, qvx::Body::Lzma }) {
            qvx::ContainerOptions options;
            options.body = body;
            std::vector<uint8_t> file = w.finish(options);
            // Added after finish, so the file's own bytes stay as written. ContainerFuzzer reads
            // the pair low byte first: variant 1 gives 37 + 256 = 293, and odd seeds select its
            // empty MIME type.
            file.insert(file.begin(), { uint8_t(variant * 37), uint8_t(variant) });
            write(containers + "/movie" + std::to_string(n++), file);
        }
        // The movie's tag bytes, behind a prefix of reader choices.
        std::vector<uint8_t> tags = w.movieBytes();
        // RecordsFuzzer takes this byte modulo 32 as its operation count, so 31 is the most it can
        // run.
        std::vector<uint8_t> seed { 31 };
        // Steps of 7 visit every remainder modulo 16, so each reader in RecordsFuzzer's switch is
        // chosen at least once.
        for (int i = 0; i < 31; ++i)
            seed.push_back(uint8_t(i * 7 + variant));
        // Skips the 8-byte file header, so the records begin at the frame rectangle.
        seed.insert(seed.end(), tags.begin() + 8, tags.end());
        write(records + "/records" + std::to_string(variant), seed);
        // Filter seeds carry no prefix, because FilterListFuzzer reads its whole input as the
        // list.
        if (argc == 4)
            write(std::string(argv[3]) + "/filters" + std::to_string(variant), filterList(variant));
    }
    return 0;
}
