#pragma once
// Widths of candidate lines and the glue that lets them shrink and stretch.
//
// A GlueSpec describes one adjustable space as factors of a base width: it
// may shrink from its optimum to its minimum at its shrink level and
// stretch to its maximum at its stretch level; glue of the lowest fill
// priority present takes any stretch still missing, without limit.
//
// A WidthAccumulator holds the natural width of everything added so far and
// two level lists: for each stretch of the level axis (2048 = one level,
// from 0 upward), how much width may be gained (stretch) or given up
// (shrink) while the level position runs through it. Fitting to a target
// walks a list from level 0 up, so lower levels are used before higher
// ones; the GlueAdjustment it fills says how far it went, and glueWidth
// turns that into the final width of each glue.
//
// Arithmetic is Fixed11 and saturates: widths and amounts stop at the 32-bit
// limits instead of wrapping. Levels are clamped to 0..kMaxGlueLevel so that
// level positions never overflow. Failures (node allocation) are recorded in
// the error word given at creation; the list stays as it was before the
// insertion step, the width is still updated.

#include "text/engine/layout/core/Fixed11.h"
#include "text/engine/layout/core/LayoutHost.h"

#include <cstdint>

namespace textlayout {

constexpr int32_t kNoFillPriority = INT32_MAX;  // in accumulators and adjustments
constexpr int32_t kGlueNoFill = -1;             // in a GlueSpec
constexpr int32_t kMaxGlueLevel = 1 << 19;
constexpr Fixed11 kLevelLength = 2048;

struct GlueSpec {
    int32_t shrinkLevel = 0;
    Fixed11 minimum = 0;
    Fixed11 optimum = 0;
    Fixed11 maximum = 0;
    int32_t stretchLevel = 0;
    int32_t fillPriority = kGlueNoFill;
};

struct GlueAdjustment {
    Fixed11 levelPosition = 0;  // negative when shrinking
    int32_t fillPriority = kNoFillPriority;
    Fixed11 fillShare = 0;      // width per unit of fill weight
    Fixed11 fillAmount = 0;     // width distributed by fill
    Fixed11 fillWeight = 0;
};

// A node of a level list: the interval after the previous node's end.
struct LevelNode {
    Fixed11 length = 0;
    Fixed11 amount = 0;
    LevelNode* next = nullptr;
};

// (level, amount) of a candidate line; smaller is better, by level first.
struct FitMeasure {
    int32_t level = 0;
    int32_t amount = 0;

    friend bool operator==(const FitMeasure&, const FitMeasure&) = default;
};

class WidthAccumulator {
public:
    // Null, with kind 1 in *error, when memory runs out.
    static WidthAccumulator* create(LayoutHost* host, uint32_t* error);
    // Frees the lists and the record; null does nothing.
    static void destroy(WidthAccumulator* accumulator);
    // A new accumulator equal to source (same host and error word); null
    // with kind 1 on failure.
    static WidthAccumulator* copy(const WidthAccumulator* source);
    // Makes target equal to source, reusing target's nodes; a null target
    // acts as copy. Returns target (or the copy); on failure target keeps
    // what it had and null is returned.
    static WidthAccumulator* assign(WidthAccumulator* target, const WidthAccumulator* source);

    WidthAccumulator(const WidthAccumulator&) = delete;
    WidthAccumulator& operator=(const WidthAccumulator&) = delete;

    // Frees both lists and forgets the fill data; the width stays.
    void reset();
    void addWidth(Fixed11 w);
    Fixed11 width() const { return m_width; }
    // Adds a glue of this base width; null does nothing.
    void addGlue(const GlueSpec* glue, Fixed11 base);

    // Fits to the target width; returns the width reached (the target, or
    // how far the lists could get). With skipOddLevels, nodes starting at an
    // odd level only move the level position.
    Fixed11 fit(Fixed11 target, GlueAdjustment* adjustment, bool skipOddLevels) const;
    // target >= fit(target) with the host's option 0 as skipOddLevels.
    bool canFit(Fixed11 target) const;
    FitMeasure fitMeasure(Fixed11 target) const;
    // The width of one glue after a fit; natural gives its optimum width.
    static Fixed11 glueWidth(const GlueAdjustment& adjustment, const GlueSpec* glue, Fixed11 base, bool natural);

    int32_t lowestFillPriority() const { return m_fillPriority; }
    Fixed11 fillWeight() const { return m_fillWeight; }
    const LevelNode* stretchList() const { return m_stretch; }
    const LevelNode* shrinkList() const { return m_shrink; }
    LayoutHost* host() const { return m_host; }
    uint32_t* errorWord() const { return m_error; }

private:
    WidthAccumulator(LayoutHost* host, uint32_t* error) : m_host(host), m_error(error) {}
    ~WidthAccumulator() = default;

    void freeList(LevelNode*& list);
    void addToList(LevelNode*& list, Fixed11 from, Fixed11 to, Fixed11 amount);
    // Prepends count new nodes to spare; false (spare freed) on failure.
    bool takeNodes(int32_t count, LevelNode*& spare);
    // Copies source into list, reusing its nodes, then spare ones.
    void copyList(LevelNode*& list, const LevelNode* source, LevelNode*& spare);
    bool skipOddLevels() const;

    LayoutHost* m_host;
    uint32_t* m_error;
    Fixed11 m_width = 0;
    LevelNode* m_stretch = nullptr;
    LevelNode* m_shrink = nullptr;
    int32_t m_fillPriority = kNoFillPriority;
    Fixed11 m_fillWeight = 0;
};

// The least-adjustment choice between two candidate line ends A and B at a
// target width: 1 when A is taken, 0 for B; *extra gets the taken line's
// fit-measure level.
int32_t chooseLeastAdjustment(const WidthAccumulator& a, const WidthAccumulator& b, Fixed11 width, int32_t* extra);

} // namespace textlayout
