#pragma once
// Runs the Type 2 charstring of one glyph into path calls (move, line,
// cubic curve, close; font units in 16.16, relative operators made
// absolute), stem hints and hint masks, and yields the advance width.
// Arithmetic and storage operators only clear the stack, endchar
// composition is refused, and 20,000,000 tokens bound one glyph.
// Limits (budget, 10 subroutine levels, 96 stems, composition) are kind 15,
// stack misuse kind 2, malformed bytes kind 7.

#include "text/engine/fonts/cff/CffOperandStack.h"
#include "text/engine/fonts/math/GrowableArray.h"
#include "text/engine/fonts/tables/FontTableReader.h"

#include <cstdint>

namespace fontengine {

class CffFont;
struct FontEngineContext;

class CffPathSink {
public:
    virtual ~CffPathSink() = default;
    virtual void moveTo(int32_t x, int32_t y) = 0;
    virtual void lineTo(int32_t x, int32_t y) = 0;
    virtual void curveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) = 0;
    virtual void closePath() = 0;
};

struct CffStem {
    bool used;
    int32_t lower, upper;              // font units, 16.16
    int32_t deviceLower, deviceUpper;  // filled by the hint map
};

struct CffHintMask {
    bool valid = false;
    bool isNew = false;
    uint32_t bitCount = 0;
    uint32_t byteCount = 0;
    uint8_t bits[12] = {};
};

class CffCharStringInterpreter {
public:
    static constexpr uint32_t kTokenBudget = 20000000;
    static constexpr uint32_t kMaxSubroutineDepth = 10;
    static constexpr uint32_t kMaxStems = 96;

    // 'error' is the error word the font was opened with: the font's INDEX
    // lookups and the interpreter report into the same word.
    CffCharStringInterpreter(FontEngineContext* context, uint32_t* error);

    // Runs glyph 'glyph' of 'font' (its font dictionary already selected;
    // a glyph past the count runs glyph 0) into 'sink'; the advance width
    // (16.16) goes to '*width'. False when the error word is set; kind 3
    // when the font reports into another word.
    bool run(CffFont* font, CffPathSink* sink, uint32_t glyph, int32_t* width);

    uint32_t horizontalStemCount() { return m_hStems.count(); }
    uint32_t verticalStemCount() { return m_vStems.count(); }
    const CffHintMask& hintMask() const { return m_mask; }
    // The glyph path reads the stems and the current mask while the glyph
    // runs; its hint maps store device edges in the stems and clear the
    // mask's new flag.
    GrowableArray<CffStem>& horizontalStems() { return m_hStems; }
    CffHintMask& currentMask() { return m_mask; }
    // Subroutine bias for an INDEX of 'count' entries.
    static int32_t subroutineBias(uint32_t count);

private:
    struct Buffer {
        TableMapping mapping;
        uint32_t position = 0;
    };
    bool open(CffFont* font, uint32_t start, uint32_t length);
    void releaseAll(CffFont* font);
    void addStems(GrowableArray<CffStem>& stems, uint32_t first);
    void takeWidth(uint32_t extraOperands);
    void readMask(CffHintMask& mask);
    void startContour();
    void moveTo(int32_t x, int32_t y);
    void lineTo(int32_t x, int32_t y);
    void curveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
    void flex(uint32_t op);
    bool operate(CffFont* font, uint32_t op);
    bool escape(uint32_t op);
    int32_t arg(uint32_t i) { return m_stack.fixedAt(i); }

    FontEngineContext* m_context;
    uint32_t* m_error;
    CffOperandStack m_stack;
    GrowableArray<CffStem> m_hStems;
    GrowableArray<CffStem> m_vStems;
    CffHintMask m_mask;
    Buffer m_levels[kMaxSubroutineDepth + 1];
    uint32_t m_depth = 0;
    CffPathSink* m_sink = nullptr;
    int32_t m_x = 0, m_y = 0;
    int32_t m_width = 0, m_nominalWidth = 0;
    bool m_widthSeen = false;
    bool m_open = false;
    bool m_ended = false;
};

} // namespace fontengine
