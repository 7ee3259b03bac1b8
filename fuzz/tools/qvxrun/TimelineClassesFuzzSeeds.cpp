// Writes the timeline-classes fuzzer's corpus: tools_qvxrun_timeline_classes_fuzz_seeds <dir>.
// Each seed is tags for the first frame: a sprite placed by PlaceObject4
// with AMF3 data after its fields (a whole object, one cut short, an
// unknown marker, none), the tags that follow it, and a scene table.

#include "tools/qvx/QvxWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

void write(const std::string& path, const qvx::TagList& tags)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(tags.bytes().data()), std::streamsize(tags.bytes().size()));
}

qvx::TagList placements(const std::vector<std::vector<uint8_t>>& metadata)
{
    qvx::TagList tags;
    qvx::TagList inner;
    inner.showFrame();
    tags.defineSprite(1, inner);
    uint16_t depth = 0;
    for (const std::vector<uint8_t>& data : metadata) {
        qvx::Placement p;
        p.version = 4;
        p.depth = ++depth;
        p.character = 1;
        p.name = "c" + std::to_string(depth);
        if (!data.empty())
            p.metadata = data;
        tags.placeObject(p);
    }
    return tags;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <dir>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // {n: 3}, [1, "a"], a reference to the object being read, and a dense
    // array that claims more elements than the tag holds.
    const std::vector<uint8_t> object = {0x0A, 0x0B, 0x01, 0x03, 'n', 0x04, 0x03, 0x01};
    const std::vector<uint8_t> list = {0x09, 0x05, 0x01, 0x04, 0x01, 0x06, 0x03, 'a'};
    const std::vector<uint8_t> self = {0x0A, 0x0B, 0x01, 0x03, 's', 0x0A, 0x00, 0x01};
    const std::vector<uint8_t> claims = {0x09, 0xFF, 0xFF, 0xFF, 0x7F, 0x01};
    write(dir + "/metadata-values", placements({object, list, self, {}}));
    write(dir + "/metadata-cut", placements({{0x0A, 0x0B, 0x01, 0x0B, 'l', 'a'}, claims, {0x20}, object}));
    qvx::TagList scenes = placements({object});
    scenes.sceneAndFrameLabelData({{0, "One"}}, {{0, "f"}});
    write(dir + "/metadata-scenes", scenes);
    return 0;
}
