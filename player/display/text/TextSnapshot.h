#pragma once
// The text snapshot of a movie clip: the text of the static texts (and,
// from version 10, of edit texts that ask for it) directly inside the
// clip, ordered by tab index, with selection, reading, search and the
// point test over its characters. The snapshot does not hold the clip: it
// keeps the path from an anchor node down to it (names for TV3, depths for
// TV2) and finds the clip again for every operation, so a clip the timeline
// replaced is still found. Operations on a clip that cannot be found
// answer 0, false, -1 or the empty text and change nothing. Ranges are
// inclusive and clamped to the text.

#include "gc/collector/GCObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace KKgc {
class GC;
}

namespace coreplayer {

class CorePlayer;
class SObject;
struct GlyphRunInfo;

class TextSnapshot final : public KKgc::GCTraceableObject {
public:
    enum class Mode : uint8_t { Tv2 = 0, Tv3 = 1 };
    static constexpr int kMaxLevels = 32;

    // A filled snapshot of 'clip' below 'anchor', or null (not a sprite
    // clip, more than 32 levels, unreadable static text).
    static TextSnapshot* create(CorePlayer* player, SObject* clip, Mode mode, SObject* anchor);
    // The anchor TV2 and TV3 creation use for a clip: the root of its
    // display list, else the top of its parent chain.
    static SObject* anchorFor(SObject* clip);
    // Clears the entries' glyph selections and ends the snapshot's use;
    // the collector frees it.
    void destroy();
    ~TextSnapshot() override = default;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    int32_t getCount() const { return m_count; }
    const std::u16string& text() const { return m_text; }
    void setSelected(int32_t from, int32_t to, bool select);
    bool getSelected(int32_t from, int32_t to);
    std::u16string getText(int32_t from, int32_t to, bool lineEndings);
    std::u16string getSelectedText(bool lineEndings);
    // Pixels; the character index or -1.
    int32_t hitTestTextNearPos(double x, double y, double maximumDistance);
    int32_t findText(int32_t start, std::u16string_view text, bool caseSensitive) const;
    // 0xAARRGGBB.
    void setSelectColor(uint32_t colour);
    // False when the clip or a piece's glyphs cannot be had.
    bool getTextRunInfo(int32_t from, int32_t to, std::vector<GlyphRunInfo>& out);

private:
    struct Entry {
        int32_t count = 0;
        int32_t depth = 0;
        int32_t sortKey = 0;
        std::string name;
    };
    TextSnapshot(KKgc::GC* gc, CorePlayer* player, Mode mode) : m_gc(gc), m_player(player), m_mode(mode) { }
    bool fill(SObject* clip);
    SObject* findClip() const;
    SObject* findEntry(SObject* clip, const Entry& entry) const;
    // Calls piece(node, entry, from, to) for the entry pieces of the clamped
    // range; stops when piece answers false (then answers false).
    template <class Piece>
    bool walkRange(int32_t from, int32_t to, Piece&& piece);

    KKgc::GC* m_gc;
    CorePlayer* m_player;
    Mode m_mode;
    int32_t m_pathLength = 0;
    int32_t m_pathDepths[kMaxLevels] = {};
    std::string m_pathNames[kMaxLevels];
    int32_t m_count = 0;
    std::vector<Entry> m_entries;
    std::u16string m_text;
    SObject* m_anchor = nullptr;   // traced
};

} // namespace coreplayer
