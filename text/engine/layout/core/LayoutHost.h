#pragma once
// The layout engine's host record and error words.
//
// The host is the font engine's allocator record under the layout engine's
// name: every allocation of a layout object goes through it (allocate,
// reallocate keeping the old block on failure, release) and the engine asks
// it its numbered options 0 to 3 (fontengine::queryOption). Engine objects
// keep the host they were made with; there is no global state.
//
// Error words: a uint32_t either held by the caller or the first field of a
// GlyphBuffer. setLayoutError stores a code only while the word is 0, so the
// first failure wins. A code is site << 16 | module << 8 | kind; callers look
// only at the kind byte. Every multi-step operation checks the word before
// each step and returns early once it is set, leaving its objects valid for
// destruction.

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"

#include <cstdint>

namespace textlayout {

using LayoutHost = fontengine::FontEngineContext;

enum class LayoutErrorKind : uint8_t {
    OutOfMemory = 1,
    BadInput = 3,         // a decoder's negative return, an inconsistent buffer, an argument out of range
    UnsupportedFont = 7,  // a platform font with neither 'CFF ' nor 'glyf'
    FontNotFound = 16,
};

enum class LayoutModule : uint8_t {
    GlyphBuffer = 90,
    Editing = 91,
    Bidi = 92,
    Segmentation = 93,
    OpenType = 94,        // the OpenType lookups and the face's layout services
    Justification = 95,   // break preparation, the justifiers and the width accumulator
    Fallback = 96,        // the fallback registry and iterator
    Shaping = 97,         // the shaping driver, glyph metrics and the generic feature pass
    Output = 98,          // the visual-order walk and the glyph command list
};

constexpr uint32_t layoutErrorCode(uint32_t site, LayoutModule module, LayoutErrorKind kind)
{
    return site << 16 | uint32_t(module) << 8 | uint32_t(kind);
}

constexpr uint32_t layoutErrorKind(uint32_t code) { return fontengine::errorKind(code); }

inline void setLayoutError(uint32_t* word, uint32_t code) { fontengine::setEngineError(word, code); }

namespace errors {
using K = LayoutErrorKind;
using M = LayoutModule;
constexpr uint32_t kCreateNoMemory = layoutErrorCode(1, M::GlyphBuffer, K::OutOfMemory);
constexpr uint32_t kGrowNoMemory = layoutErrorCode(2, M::GlyphBuffer, K::OutOfMemory);
constexpr uint32_t kFormatNoMemory = layoutErrorCode(3, M::GlyphBuffer, K::OutOfMemory);
constexpr uint32_t kLinkNoMemory = layoutErrorCode(4, M::GlyphBuffer, K::OutOfMemory);
constexpr uint32_t kBoundaryMapNoMemory = layoutErrorCode(5, M::GlyphBuffer, K::OutOfMemory);
constexpr uint32_t kDecodeFailed = layoutErrorCode(6, M::GlyphBuffer, K::BadInput);
constexpr uint32_t kTextTooLong = layoutErrorCode(7, M::GlyphBuffer, K::BadInput);
constexpr uint32_t kEditArguments = layoutErrorCode(10, M::Editing, K::BadInput);
constexpr uint32_t kEditNoMemory = layoutErrorCode(11, M::Editing, K::OutOfMemory);
constexpr uint32_t kComponentsNoMemory = layoutErrorCode(12, M::Editing, K::OutOfMemory);
constexpr uint32_t kReplaceNoMemory = layoutErrorCode(13, M::Editing, K::OutOfMemory);
constexpr uint32_t kNestNoMemory = layoutErrorCode(14, M::Editing, K::OutOfMemory);
constexpr uint32_t kBidiNoMemory = layoutErrorCode(20, M::Bidi, K::OutOfMemory);
constexpr uint32_t kSegmentArguments = layoutErrorCode(30, M::Segmentation, K::BadInput);
constexpr uint32_t kAccumulatorNoMemory = layoutErrorCode(40, M::Justification, K::OutOfMemory);
constexpr uint32_t kLevelNodeNoMemory = layoutErrorCode(41, M::Justification, K::OutOfMemory);
constexpr uint32_t kAccumulatorCopyNoMemory = layoutErrorCode(42, M::Justification, K::OutOfMemory);
constexpr uint32_t kJustifierNoMemory = layoutErrorCode(43, M::Justification, K::OutOfMemory);
constexpr uint32_t kBreakClassArguments = layoutErrorCode(44, M::Justification, K::BadInput);
} // namespace errors

} // namespace textlayout
