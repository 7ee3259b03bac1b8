#pragma once
// The glyph outlines a text line's node draws, kept between its draws: one
// scaler a face (gray, quadratic outlines, no options; its memory on the C
// heap, so the node may let it go on any thread) and each glyph's outline
// words under the matrix it was asked with, decoded on the first ask.
// Outlines that fail are not kept (the next ask tries again); a glyph with
// no outline (a space) is kept as empty. The words kept are bounded: past
// the bound the oldest outlines go first. Faces are keys only while the
// line holds them, so the node forgets everything when its line is set up
// again (forget()). Used under the text engine lock, like the faces.

#include "text/engine/fonts/scaler/GlyphOutline.h"
#include "text/engine/fonts/scaler/ScalerTypes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace fontengine {
class FontFace;
class FontScaler;
}

namespace coreplayer {

class LineOutlineCache final {
public:
    static constexpr size_t kDefaultWordBound = 64 * 1024;   // 256 KiB of words

    explicit LineOutlineCache(size_t wordBound = kDefaultWordBound) : m_wordBound(wordBound) { }
    ~LineOutlineCache();
    LineOutlineCache(const LineOutlineCache&) = delete;
    LineOutlineCache& operator=(const LineOutlineCache&) = delete;

    struct Words {
        const uint32_t* words = nullptr;
        uint32_t count = 0;
    };

    // The face's scaler, made on first use; null when the face has none.
    fontengine::FontScaler* scalerOf(fontengine::FontFace* face);
    // The glyph's outline words under 'matrix'; false when the face has no
    // scaler or the scaler fails (count 0 with true: no outline). The words
    // stay valid until the next call.
    bool outline(fontengine::FontFace* face, uint32_t glyph, const fontengine::ScalerMatrix& matrix, Words& out);

    // Drops every scaler and outline.
    void forget();

    size_t wordsKept() const { return m_words; }
    size_t outlinesKept() const { return m_outlines.size(); }
    // Outlines decoded by the scalers since the cache was made.
    uint64_t decodes() const { return m_decodes; }

private:
    struct Key {
        const fontengine::FontFace* face;
        uint32_t glyph;
        int32_t a, b, c, d;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };

    void makeRoom(size_t words);

    size_t m_wordBound;
    size_t m_words = 0;
    uint64_t m_decodes = 0;
    std::unordered_map<fontengine::FontFace*, fontengine::FontScaler*> m_scalers;
    std::unordered_map<Key, std::vector<uint32_t>, KeyHash> m_outlines;
    std::deque<Key> m_order;   // oldest first
    fontengine::GlyphOutline m_scratch;
};

} // namespace coreplayer
