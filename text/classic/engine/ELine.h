#pragma once
// One line of a text field: its characters, the line metrics of its layout
// and a cache of measured runs. A paragraph break (13 or 10) is only ever
// the last character of a line. Every change keeps the owning field's
// character count in step and makes the metrics stale.

#include "text/classic/engine/EChar.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace coreplayer::text {

class RichEdit;

// A line measured into runs: each a tab alone or a stretch of one
// character format, with its advance in layout units. Positions, hit tests
// and drawing read it; any change of the line drops it.
struct LineRun {
    int32_t count = 0;
    double advance = 0;
    bool tab = false;
};
struct LineRunCache {
    double start = 0;   // the pen where the runs begin
    double end = 0;     // and where they end
    std::vector<LineRun> runs;
};

class ELine {
public:
    // Slack kept above the count when the array grows or shrinks.
    static constexpr int32_t kSlack = 64;

    explicit ELine(RichEdit* owner) : m_owner(owner) { }
    ~ELine();
    ELine(const ELine&) = delete;
    ELine& operator=(const ELine&) = delete;

    // Inserts (or, with 'overwrite' inside the line, writes over) n
    // characters at pos, clamped to [0, count]; nothing for n <= 0. In
    // overwrite mode a surrogate pair, written or overwritten, counts as
    // one character.
    void insertChars(int32_t pos, const EChar* src, int32_t n, bool overwrite);
    // The growth of the line that insertChars(pos, src, n, true) would make.
    int32_t overwriteGrowth(int32_t pos, const EChar* src, int32_t n) const;
    // Removes up to n characters from pos; nothing when pos < 0, n < 1 or
    // pos >= count.
    void deleteChars(int32_t pos, int32_t n);
    void invalidateMetrics();

    int32_t count() const { return int32_t(m_chars.size()); }
    int32_t capacity() const { return int32_t(m_chars.capacity()); }
    const EChar* chars() const { return m_chars.data(); }
    EChar* chars() { return m_chars.data(); }
    const EChar& at(int32_t i) const { return m_chars[size_t(i)]; }
    EChar& at(int32_t i) { return m_chars[size_t(i)]; }
    bool endsParagraph() const { return !m_chars.empty() && isParagraphBreak(m_chars.back().code); }

    bool metricsValid = false;
    int32_t ascent = 0, descent = 0, leading = 0, height = 0;
    std::unique_ptr<LineRunCache> runCache;

private:
    struct OverwritePlan {
        int32_t newCount;
        int32_t delta;
        int32_t walkEnd;
    };
    OverwritePlan planOverwrite(int32_t pos, const EChar* src, int32_t n) const;
    void ensureCapacity(int32_t needed);

    RichEdit* m_owner;
    std::vector<EChar> m_chars;
};

} // namespace coreplayer::text
