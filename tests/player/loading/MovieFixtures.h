#pragma once
// Movies for the loading tests, written with the container writer.

#include "player/loading/container/QvxContainerReader.h"
#include "tools/qvx/QvxWriter.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace coreplayer::fixtures {

// A few frames with shapes, a sprite, labels and placements, padded with
// binary data so bodies span many pieces.
inline qvx::QvxWriter sampleMovie(uint8_t version = 13, size_t padding = 6000)
{
    qvx::QvxWriter w(version, { 0, 11000, 0, 8000 }, 24 << 8);
    w.fileAttributes(0x08).setBackgroundColor({ 0x33, 0x66, 0x99 });
    w.sceneAndFrameLabelData({ { 0, "Scene 1" } }, { { 0, "start" }, { 200, "far" } });
    qvx::Shape square;
    square.bounds = { 0, 2000, 0, 2000 };
    square.fills = { { 255, 0, 0 } };
    square.lines = { { 20, { 0, 0, 0 } } };
    square.moveTo(0, 0).fill1(1).line(1).lineBy(2000, 0).lineBy(0, 2000).curveBy(-1000, 500, -1000, -500).lineBy(0, -2000);
    w.defineShape(3, 1, square);
    std::vector<uint8_t> blob(padding);
    uint32_t x = 12345;
    for (auto& b : blob) {
        x = x * 1103515245 + 12345;
        b = uint8_t(x >> 16);
    }
    w.defineBinaryData(3, blob);
    qvx::Placement p;
    p.depth = 1;
    p.character = 1;
    p.matrix = qvx::Matrix { 0x10000, 0, 0, 0x10000, 100, 200 };
    w.placeObject(p).showFrame();
    p.character.reset();
    p.move = true;
    p.matrix = qvx::Matrix { 0x8000, 0x100, -0x100, 0x8000, 300, 400 };
    w.placeObject(p).showFrame().removeObject2(1).showFrame().end();
    return w;
}

inline qvx::ContainerOptions bodyOf(qvx::Body body)
{
    qvx::ContainerOptions options;
    options.body = body;
    return options;
}

// The movie bytes so far are a prefix of the whole movie. Until the first
// body piece has been decoded the buffer still shows the file's signature.
inline bool isPrefixOf(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& movie)
{
    if (bytes.size() > movie.size())
        return false;
    if (bytes.empty())
        return true;
    bool signatureOk = bytes[0] == movie[0] || (bytes.size() == 8 && (bytes[0] == 'C' || bytes[0] == 'Z'));
    return signatureOk && std::equal(bytes.begin() + 1, bytes.end(), movie.begin() + 1);
}

struct PieceResult {
    QvxLoadStatus status;
    bool aborted;
    std::vector<uint8_t> bytes;
};

// Feeds 'file' in pieces of 'piece' bytes (0: whole), recording after each.
inline std::vector<PieceResult> feed(std::span<const uint8_t> file, size_t piece, std::string_view contentType = {},
                                     bool complete = true)
{
    QvxContainerReader reader(contentType);
    std::vector<PieceResult> out;
    size_t step = piece ? piece : file.size();
    for (size_t at = 0; at < file.size(); at += step) {
        reader.pushPiece(file.data() + at, std::min(step, file.size() - at));
        auto bytes = reader.movieBytes();
        out.push_back({ reader.status(), reader.contentAborted(), { bytes.begin(), bytes.end() } });
    }
    if (complete) {
        reader.complete();
        out.back().aborted = reader.contentAborted();
    }
    return out;
}

} // namespace coreplayer::fixtures
