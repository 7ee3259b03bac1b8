/*
 * Opens the font data of a DefineFont4 character with the font engine and hands out its glyphs as
 * outlines, bitmaps or reusable paths. A table source feeds a face and the face feeds a scaler,
 * which does the glyph work; layout gets a second source and face over the same bytes, made on
 * demand. The outline and bitmap calls write into buffers kept in the object, so a result there
 * lasts until the next call of its sort. The scaler is shared as well, which is why its options
 * are set before each glyph request.
 */
#include "text/compact/CompactFontFace.h"

#include "player/display/runner/MovieCharacter.h"
#include "text/compact/CompactGlyphImages.h"
#include "text/compact/SuperFastHash.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/engine/fonts/tables/FontTableSource.h"

#include <atomic>
#include <cmath>

namespace coreplayer::text {

namespace {

constexpr uint8_t kBold = 0x01;
constexpr uint8_t kItalic = 0x02;
constexpr uint8_t kHasFontData = 0x04;
constexpr double kOne = 65536.0;

// Converts to 16.16 fixed point, rounding to nearest: 12.5 becomes 819200. Values must stay below
// 32768 in size to fit the 32 bits.
int32_t fixed(double v) { return int32_t(std::lrint(v * kOne)); }

// Starts at 1, so that serial 0 can mean a face that was never fully opened; the destructor relies
// on this.
std::atomic<uint32_t> g_nextSerial { 1 };

} // namespace

// The first successful call stores the face on the character, which then owns it, and later calls
// return the same one. A failed open stores nothing, so the next call tries again.
CompactFontFace* CompactFontFace::of(MovieCharacter& font)
{
    const FontDefinition* definition = font.fontDefinitionIfAny();
    if (font.kind != kCharFont || !definition || !definition->defineFont4)
        return nullptr;
    // The cast relies on the face of a DefineFont4 character being a CompactFontFace; the test
    // above has turned other fonts away.
    if (GlyphSource* made = font.font().face)
        return static_cast<CompactFontFace*>(made);
    if (!(definition->fontFlags & kHasFontData) || !font.data || font.dataLength <= 0)
        return nullptr;
    CompactFontFace* face = open(font.data, uint32_t(font.dataLength), definition->fontFlags & kBold,
        definition->fontFlags & kItalic);
    if (face) {
        face->m_character = &font;
        font.font().face = face;
        font.font().ownsFace = true;
    }
    return face;
}

// One error value runs through all the steps: each is taken only while it is still zero, so the
// first failure skips the rest and ends in the single clean-up below. The face gets no character
// here, so layoutFace gives null unless the caller sets one, as of does.
CompactFontFace* CompactFontFace::open(const uint8_t* data, uint32_t length, bool bold, bool italic)
{
    auto* self = new CompactFontFace;
    self->m_memory = fontengine::systemHeapContext();
    uint32_t error = 0;
    self->m_source = fontengine::FontTableSource::createFromMemory(self->m_memory, &error, data, length, 0, nullptr);
    fontengine::FaceStyle style;
    style.bold = bold;
    style.italic = italic;
    if (!error)
        self->m_face = fontengine::FontFace::open(self->m_memory, &error, self->m_source, 0, &style);
    // Only faces with CFF outlines are accepted; another kind is turned into an error, so that it
    // takes the same way out.
    if (!error && !self->m_face->isCFF())
        error = 1;
    if (!error)
        self->m_scaler = fontengine::FontScaler::create(self->m_memory, &error, self->m_face, self->m_memory,
            uint32_t(fontengine::RenderMode::Gray), 0);
    // Has curves delivered with one control point each, the form that outline and loadOutline pass
    // on.
    if (!error && self->m_scaler)
        self->m_scaler->setOutlineMode(&error, uint32_t(fontengine::OutlineMode::Quadratics));
    if (error || !self->m_scaler) {
        // The serial is still 0 at this point, so the destructor frees the parts made so far
        // without telling the glyph images about a face they never knew.
        delete self;
        return nullptr;
    }
    self->m_hash = superFastHash(data, length);
    // Relaxed order is enough, because the number only has to be unique and orders no other
    // memory.
    self->m_serial = g_nextSerial.fetch_add(1, std::memory_order_relaxed);
    self->m_bold = bold;
    self->m_italic = italic;
    return self;
}

// Takes things down against the order they were made in: the scaler before its face, a face before
// its source, and the buffers last, through the memory context they are freed with. It also runs
// for a half-opened face, where some parts were never made.
CompactFontFace::~CompactFontFace()
{
    if (m_serial)
        CompactGlyphImages::faceClosed(m_serial);
    fontengine::FontFace::close(m_layoutFace);
    if (m_layoutSource && m_layoutSource->destroy)
        m_layoutSource->destroy(m_layoutSource);
    fontengine::FontScaler::destroy(m_scaler);
    fontengine::FontFace::close(m_face);
    if (m_source && m_source->destroy)
        m_source->destroy(m_source);
    if (m_memory) {
        m_memory->free(m_memory, m_words.words);
        m_memory->free(m_memory, m_bitmap.pixels);
    }
}

// Made at most once. A failure is remembered in m_layoutFailed, so unusable data is not parsed
// again at each request; the source from that attempt is kept until the destructor.
fontengine::FontFace* CompactFontFace::layoutFace()
{
    if (m_layoutFace || m_layoutFailed || !m_character)
        return m_layoutFace;
    uint32_t error = 0;
    m_layoutSource = fontengine::FontTableSource::createFromMemory(m_memory, &error, m_character->data,
        uint32_t(m_character->dataLength), 0, nullptr);
    fontengine::FaceStyle style;
    style.bold = m_bold;
    style.italic = m_italic;
    if (!error)
        m_layoutFace = fontengine::FontFace::open(m_memory, &error, m_layoutSource, 0, &style);
    if (error || !m_layoutFace) {
        fontengine::FontFace::close(m_layoutFace);
        m_layoutFace = nullptr;
        m_layoutFailed = true;
        return nullptr;
    }
    // This is the link that embeddedFontOf follows back from a face to its character.
    m_layoutFace->setUserData(m_character, nullptr);
    return m_layoutFace;
}

MovieCharacter* CompactFontFace::embeddedFontOf(const fontengine::FontFace* face)
{
    // Only layoutFace gives a face a movie's DefineFont4 character as its
    // user data (the fallback face's is a runtime font, no MovieCharacter);
    // the character may have outlived its movie (MovieCharacter::hold).
    auto* character = face ? dynamic_cast<MovieCharacter*>(static_cast<SCharacter*>(face->userData())) : nullptr;
    const FontDefinition* definition = character ? character->fontDefinitionIfAny() : nullptr;
    if (!definition || character->kind != kCharFont || !definition->defineFont4)
        return nullptr;
    return character;
}

// An error is reported as glyph 0, which in OpenType fonts is the glyph for missing characters.
uint32_t CompactFontFace::glyphForCode(uint32_t code)
{
    uint32_t error = 0;
    const uint16_t glyph = m_face->glyphForChar(&error, code);
    return error ? 0 : glyph;
}

uint32_t CompactFontFace::glyphCount() const { return m_scaler->glyphCount(); }

bool CompactFontFace::needsSyntheticItalic() const { return m_face->syntheticItalic(); }

// Only the scaling and skewing part of the transform is used; the offset is passed as zero, so the
// caller has to place the glyph. On failure words is left empty.
bool CompactFontFace::loadOutline(uint32_t glyph, const render::MATRIX& transform, std::vector<int32_t>& words)
{
    words.clear();
    render::MATRIX m = transform;
    render::MATRIX::toFixed(m);
    const fontengine::ScalerMatrix matrix { m.fx.a, m.fx.b, m.fx.c, m.fx.d, 0, 0 };
    uint32_t error = 0;
    m_scaler->setOptions(&error, 0);
    if (!m_scaler->getGlyphOutline(&error, glyph, matrix, m_words) || error)
        return false;
    // The quadratic mode's records are the source's words.
    words.assign(m_words.words, m_words.words + m_words.wordCount);
    return true;
}

// Decodes the scaler's records: a kind word, then one to three points of two 16.16 words each.
// With hinted unset the same size can give slightly different points, since the options change the
// result.
bool CompactFontFace::outline(uint32_t glyph, double size, bool hinted, std::vector<Element>& out)
{
    out.clear();
    uint32_t error = 0;
    m_scaler->setOptions(&error, hinted ? fontengine::scaleroptions::kHinting : 0);
    const int32_t s = fixed(size);
    const fontengine::ScalerMatrix matrix { s, 0, 0, s, 0, 0 };
    if (!m_scaler->getGlyphOutline(&error, glyph, matrix, m_words) || error)
        return false;
    const uint32_t* w = m_words.words;
    auto at = [&](uint32_t i) { return double(int32_t(w[i])) / kOne; };
    for (uint32_t i = 0; i < m_words.wordCount;) {
        const uint32_t kind = w[i++];
        const uint32_t points = kind == 1 || kind == 2 ? 1 : kind == 3 ? 2 : kind == 4 ? 3 : 0;
        // An unknown kind or a record running past the end stops the decoding. The elements read
        // before it stay in out, so only the result tells whether the outline is whole.
        if (!points || i + points * 2 > m_words.wordCount)
            return false;
        // The record has the control point first, the element the end point first. For control (1,
        // 2) and end (3, 4) the element is 3, 3, 4, 1, 2, and i moves on by four words.
        if (kind == 3)
            out.push_back({ 3, at(i + 2), at(i + 3), at(i), at(i + 1) });
        else if (kind == 4)   // not made in the quadratic mode; its end keeps the contour closed
            out.push_back({ 2, at(i + 4), at(i + 5), 0, 0 });
        else
            out.push_back({ int32_t(kind), at(i), at(i + 1), 0, 0 });
        i += points * 2;
    }
    return true;
}

bool CompactFontFace::renderBitmap(uint32_t glyph, const fontengine::ScalerMatrix& transform,
    fontengine::GlyphBitmap& out)
{
    uint32_t error = 0;
    m_scaler->setOptions(&error, fontengine::scaleroptions::kHinting);
    // The && makes sure error is read only after the scaler has written it.
    return handOut(m_scaler->getGlyphBitmap(&error, glyph, transform, m_bitmap) && !error, out);
}

// On failure out is emptied, so the glyph made before cannot be taken for this one. The pixels
// stay with the face: the next bitmap goes through the same m_bitmap, and the destructor frees
// them.
bool CompactFontFace::handOut(bool made, fontengine::GlyphBitmap& out) const
{
    out = made ? m_bitmap : fontengine::GlyphBitmap {};
    return made;
}

// The path goes to the caller, who can draw from it several times through the second renderBitmap.
// If an error is reported, whatever was made is destroyed here and null is returned.
fontengine::GlyphPath* CompactFontFace::makeGlyphPath(uint32_t glyph, const fontengine::ScalerMatrix& transform)
{
    uint32_t error = 0;
    m_scaler->setOptions(&error, fontengine::scaleroptions::kHinting);
    fontengine::GlyphPath* path = m_scaler->makeGlyphPath(&error, glyph, transform);
    if (error) {
        fontengine::GlyphPath::destroy(m_memory, path);
        return nullptr;
    }
    return path;
}

bool CompactFontFace::pathServes(const fontengine::GlyphPath& path, const fontengine::ScalerMatrix& transform)
{
    uint32_t error = 0;
    // Sets the same hinting that makeGlyphPath and the bitmap calls use, so the question is asked
    // under the options the path was made with.
    m_scaler->setOptions(&error, fontengine::scaleroptions::kHinting);
    return m_scaler->pathServes(path, transform);
}

bool CompactFontFace::renderBitmap(const fontengine::GlyphPath& path, const fontengine::ScalerMatrix& transform,
    fontengine::GlyphBitmap& out)
{
    uint32_t error = 0;
    m_scaler->setOptions(&error, fontengine::scaleroptions::kHinting);
    return handOut(m_scaler->getGlyphBitmapFromPath(&error, path, transform, m_bitmap) && !error, out);
}

uint64_t CompactFontFace::glyphsDecoded() const { return m_scaler->glyphsDecoded(); }

} // namespace coreplayer::text
