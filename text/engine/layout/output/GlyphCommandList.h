#pragma once
// Line output: a composed, baseline-shifted line in visual order.
//
// GlyphBuffer::walkLine (LineWalk.cpp) walks the line's glyphs in display
// order, computes each one's pen position, drawing origin and box, and
// reports glyphs, inline boxes, nested groups and atoms (the caret stops,
// each with its box and the text offsets it covers) to a GlyphCommandSink.
// Trailing hanging glyphs are shown at the paragraph level on the line's
// end side: after the content on a left-to-right line, at negative x before
// it on a right-to-left one. x runs from the start of the content, y grows
// downward; everything is Fixed11.
//
// Atoms: neighbouring atoms share an edge (the gap between two boxes is
// split at its middle), each center stays the middle of its own box, and
// atoms without width wait until the next atom with a width and are
// reported at its left edge (or at the right edge of the line's last atom).
// A merged glyph's caret stops come from its face's ligature carets when
// the face gives exactly as many as needed, else from its box split evenly.
//
// GlyphBuffer::buildCommandList records the calls of a walk into a
// GlyphCommandList: byte opcodes and pointer-wide arguments that encode the
// calls as changes to a decoder state (face, size, y, rotation, client data,
// the atom's values), so a run of glyphs in one face and format costs a byte
// and an argument each. replay decodes the list into a sink; destroy frees
// it with the client-data copies it owns. Faces are not owned: they must
// outlive the list.

#include "text/engine/layout/buffer/GlyphBuffer.h"

#include <cstdint>

namespace textlayout {

// One caret-stop record: its box edges and center, the text offsets it
// covers, whether each end is a word boundary, and its bidi level.
struct GlyphAtom {
    Fixed11 left = 0;
    Fixed11 center = 0;
    Fixed11 right = 0;
    uint32_t startOffset = 0;
    uint32_t endOffset = 0;
    uint32_t startWord = 0;
    uint32_t endWord = 0;
    int32_t level = 0;

    bool operator==(const GlyphAtom&) const = default;
};

// Boundary flags.
constexpr int32_t kBoundaryAtom = 0;
constexpr int32_t kBoundaryLigatureCaret = 1;

// Where a walk or a replay goes. Any callback may be null (skipped); with
// neither boundary nor atom the walk does no caret work at all.
struct GlyphCommandSink {
    void* user = nullptr;
    void (*glyph)(GlyphCommandSink* sink, fontengine::FontFace* face, uint32_t glyphId, Fixed11 size,
                  const uint8_t* clientData, Fixed11 x, Fixed11 y, int32_t rotation) = nullptr;
    void (*inlineBox)(GlyphCommandSink* sink, uint32_t code, const uint8_t* clientData, Fixed11 x, Fixed11 y,
                      int32_t rotation) = nullptr;
    // extentA and extentB: words 6 and 7 of the group's baseline table.
    void (*nestedBegin)(GlyphCommandSink* sink, int32_t first, Fixed11 x, Fixed11 y, int32_t rotation,
                        int32_t extentA, int32_t extentB) = nullptr;
    void (*nestedEnd)(GlyphCommandSink* sink) = nullptr;
    void (*boundary)(GlyphCommandSink* sink, int32_t flag) = nullptr;
    void (*atom)(GlyphCommandSink* sink, const GlyphAtom& atom) = nullptr;
};

// The opcodes; 19 + id stands for a glyph with an id below
// kShortGlyphIdLimit (x its one argument).
enum class GlyphCommand : uint8_t {
    End = 0,
    Face = 1,
    Size = 2,
    Y = 3,
    Rotation = 4,
    ClientData = 5,   // a kClientDataSize-byte copy owned by the list
    AtomLeft = 6,
    AtomCenter = 7,
    AtomRight = 8,    // also center := (right + left) / 2
    AtomStart = 9,
    AtomEnd = 10,
    AtomBits = 11,    // level bits 0-7, end-word bit 8-15, start-word bit 16-23
    InlineBox = 12,   // x, code
    NestedBegin = 13, // x, extent A, extent B, first
    NestedEnd = 14,
    Atom = 15,        // then left := right, start := end, end := end + 1, start-word := end-word
    Boundary = 16,
    CaretBoundary = 17,
    LongGlyph = 18,   // glyph id, x
    FirstShortGlyph = 19,
};
constexpr uint32_t kShortGlyphIdLimit = 237;

// The arguments an opcode takes (0 for End).
constexpr int32_t glyphCommandArguments(uint8_t opcode)
{
    switch (opcode) {
    case 0:
    case 14:
    case 15:
    case 16:
    case 17:
        return 0;
    case 12:
    case 18:
        return 2;
    case 13:
        return 4;
    default:
        return 1;
    }
}

struct GlyphCommandList {
    int32_t extentA = 0;  // words 6 and 7 of the line's baseline table
    int32_t extentB = 0;
    uint8_t* opcodes = nullptr;  // ends with End; null only for a list whose every append failed
    int32_t opcodeCount = 0;
    int32_t opcodeCapacity = 0;
    intptr_t* arguments = nullptr;
    int32_t argumentCount = 0;
    int32_t argumentCapacity = 0;

    // Calls the sink for every recorded operation in order; the arguments of
    // a null callback are consumed all the same.
    static void replay(const GlyphCommandList* list, GlyphCommandSink* sink);
    // Frees the client-data copies, the arrays and the list. Null does nothing.
    static void destroy(LayoutHost* host, GlyphCommandList* list);
};

constexpr uint32_t kCommandListNoMemory = layoutErrorCode(60, LayoutModule::Output, LayoutErrorKind::OutOfMemory);
constexpr uint32_t kCommandOpcodesNoMemory = layoutErrorCode(61, LayoutModule::Output, LayoutErrorKind::OutOfMemory);
constexpr uint32_t kCommandArgumentsNoMemory =
    layoutErrorCode(62, LayoutModule::Output, LayoutErrorKind::OutOfMemory);
constexpr uint32_t kClientCopyNoMemory = layoutErrorCode(63, LayoutModule::Output, LayoutErrorKind::OutOfMemory);
constexpr uint32_t kCaretValuesNoMemory = layoutErrorCode(64, LayoutModule::Output, LayoutErrorKind::OutOfMemory);
constexpr uint32_t kCaretPositionsNoMemory = layoutErrorCode(65, LayoutModule::Output, LayoutErrorKind::OutOfMemory);
constexpr uint32_t kEmptyAtomNoMemory = layoutErrorCode(66, LayoutModule::Output, LayoutErrorKind::OutOfMemory);
// A character never shaped met on a walked line: nothing is reported for it.
constexpr uint32_t kWalkUnshaped = layoutErrorCode(67, LayoutModule::Output, LayoutErrorKind::BadInput);
constexpr uint32_t kWalkArguments = layoutErrorCode(68, LayoutModule::Output, LayoutErrorKind::BadInput);

} // namespace textlayout
