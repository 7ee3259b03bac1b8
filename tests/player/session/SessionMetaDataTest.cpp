// PlaceObject4 metadata as script sees it: a writer-made movie whose first
// frame places empty sprites with AMF3 data after their placement fields,
// played by a player session with MetaDataRoot (the cliptest block) as its
// document class, which reads each child's metaData after a collection.

#include "tests/player/session/SessionReplayRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

std::vector<uint8_t> bytesOf(std::initializer_list<int> values, const char* tail = "")
{
    std::vector<uint8_t> out(values.begin(), values.end());
    for (const char* c = tail; *c; ++c)
        out.push_back(uint8_t(*c));
    return out;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> text(const char* s) { return bytesOf({}, s); }

TEST(MetaDataRun, PlaceObject4DataBecomesTheChildsMetaDataAndBadDataIsReportedNotStored)
{
    struct Child {
        const char* name;
        int version;
        std::optional<std::vector<uint8_t>> metadata;
    };
    // {label: "beaker", n: 3}: an anonymous dynamic object.
    const std::vector<uint8_t> object = bytesOf({0x0A, 0x0B, 0x01, 0x0B}) + text("label") + bytesOf({0x06, 0x0D}) + text("beaker") +
                                        bytesOf({0x03}) + text("n") + bytesOf({0x04, 0x03, 0x01});
    // [1, "a"] with n = 4 among its named members.
    const std::vector<uint8_t> list = bytesOf({0x09, 0x05, 0x03}) + text("n") + bytesOf({0x04, 0x04, 0x01, 0x04, 0x01, 0x06, 0x03}) + text("a");
    const Child kChildren[] = {
        {"object", 4, object},
        {"list", 4, list},
        // A value that is not an object is not kept.
        {"number", 4, bytesOf({0x04, 0x07})},
        // One value is read; what follows it is passed over.
        {"trailing", 4, bytesOf({0x0A, 0x0B, 0x01, 0x03}) + text("n") + bytesOf({0x04, 0x05, 0x01, 0xFF, 0xFF, 0x0A})},
        // The name "label" ends after three of its five bytes.
        {"truncated", 4, bytesOf({0x0A, 0x0B, 0x01, 0x0B}) + text("lab")},
        {"unknown", 4, bytesOf({0x20, 0x01})},
        {"none", 4, std::nullopt},
        // The tags after bad data still run.
        {"after", 2, std::nullopt},
    };
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    qvx::TagList empty;
    empty.showFrame();
    w.defineSprite(1, empty);
    uint16_t depth = 0;
    for (const Child& c : kChildren) {
        qvx::Placement p;
        p.version = c.version;
        p.depth = ++depth;
        p.character = 1;
        p.name = c.name;
        p.metadata = c.metadata;
        w.placeObject(p);
    }
    w.doTvxReference(block);
    w.symbolClass({{0, "MetaDataRoot"}});
    w.showFrame();
    w.showFrame();
    w.end();
    const test::SessionReplay run = test::replaySession(w.finish(), "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines,
              // The reads that failed are reported as uncaught, in tag order:
              // the truncated value ends inside its tag (EOFError, which keeps
              // Error's name), the unknown marker is a RangeError. A version 4
              // tag without data reads nothing.
              "vm: Error: Error #2030\n"
              "vm: RangeError: Error #2006\n"
              "vm: object: [object Object] label=beaker n=3 same\n"
              "vm: list: 1,a label=undefined n=4 same\n"
              "vm: number: null\n"
              "vm: trailing: [object Object] label=undefined n=5 same\n"
              "vm: truncated: null\n"
              "vm: unknown: null\n"
              "vm: none: null\n"
              "vm: after: null\n");
}

} // namespace
} // namespace coreplayer
