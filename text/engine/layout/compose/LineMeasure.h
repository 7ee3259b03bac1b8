#pragma once
// Measuring a candidate line cluster by cluster: what adding one cluster
// does to the line's WidthAccumulator. Hanging classes (the justifier's
// deferred ones) wait until something with a width follows them; a tab
// flushes them, takes its width from the next tab stop and resets the glue
// before it; tracking and pair glue go toward the cluster's visual
// neighbours, which in bidirectional text are not its logical ones. Once a
// line is chosen and fitted, distributeJustification turns the fitted glue
// into per-glyph pair spacing and justification extras.

#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/justify/LineJustifier.h"
#include "text/engine/layout/justify/WidthAccumulator.h"

#include <cstdint>

namespace textlayout {

enum class TabKind : int32_t { None = 0, Start = 1, Center = 2, Decimal = 3, End = 4 };

struct TabStop {
    Fixed11 position = 0;  // from the line start
    TabKind kind = TabKind::Start;
    const void* decimalToken = nullptr;
    int32_t tokenLength = 0;
};

// The client's tab stops. nextTabStop gives the first stop beyond the
// current width (false when there is none); minimumTabFlag says whether a
// tab that would have no width gets one pixel.
struct TabStopProvider {
    void* user = nullptr;
    bool (*nextTabStop)(TabStopProvider* provider, Fixed11 currentWidth, TabStop* stop) = nullptr;
    bool (*minimumTabFlag)(TabStopProvider* provider) = nullptr;
};

// Whether the decimal token starts at this text offset.
struct DecimalTokenMatcher {
    void* user = nullptr;
    bool (*isTokenAt)(DecimalTokenMatcher* matcher, uint32_t textOffset, const void* token, int32_t length) = nullptr;
};

// One candidate line as the composer measures it.
struct LineState {
    int32_t paragraphLevel = 0;
    int32_t lineStart = 0;
    bool tabPending = false;
    TabKind tabKind = TabKind::None;
    int32_t tabGlyph = -1;       // lineStart - 1 when none
    Fixed11 tabRemaining = 0;    // width the pending tab still occupies
    WidthAccumulator* accumulator = nullptr;
    int32_t countedEnd = 0;      // end of the last cluster in the accumulator
    int32_t scannedEnd = 0;      // end of the last cluster looked at
    bool trackingOn = false;
};

// A fresh state for a line starting at 'start' (the accumulator is the
// caller's).
void beginLineState(LineState& state, const GlyphBuffer& buffer, int32_t start, WidthAccumulator* accumulator,
                    bool trackingOn);

// Everything a cluster addition needs besides the buffer and the state.
struct LineMeasureContext {
    const LineJustifier* justifier = nullptr;
    TabStopProvider* tabs = nullptr;        // null: tabs add nothing
    DecimalTokenMatcher* decimal = nullptr;
    Fixed11 width = 0;
    int32_t rangeEnd = 0;
};

// Adds the cluster starting at 'first'; returns the start of the next one.
int32_t addCluster(GlyphBuffer& buffer, int32_t first, LineState& state, const LineMeasureContext& context);
// Counts one cluster [first, end): tracking and glue toward its visual
// neighbours, then its advances (or class glue), then what a pending
// center, end or decimal tab gives up.
void countCluster(LineState& state, const LineJustifier& justifier, GlyphBuffer& buffer, int32_t first, int32_t end);
// Counts every cluster between the counted and the scanned end.
void flushClusters(LineState& state, const LineJustifier& justifier, GlyphBuffer& buffer);

// The clusters displayed immediately left and right of [first, end) in the
// line [lineStart, lineEnd): the start index of each, -1 at a visual end.
struct VisualNeighbours {
    int32_t left = -1;
    int32_t right = -1;
};
VisualNeighbours visualNeighbours(int32_t lineStart, int32_t lineEnd, const GlyphBuffer& buffer, int32_t first,
                                  int32_t end);
// The start of the cluster holding glyph i (not before lineStart).
int32_t clusterStartOf(const GlyphBuffer& buffer, int32_t lineStart, int32_t i);

// Writes the pair spacing and justification extras of the line's clusters
// from the line start to its counted end after its accumulator was fitted
// into 'adjustment'.
void distributeJustification(GlyphBuffer& buffer, const LineState& state, const GlueAdjustment& adjustment,
                             const LineJustifier& justifier);

} // namespace textlayout
