/*
 * Sorts defining tags into character kinds and keeps what a character owns: meshes cached by key,
 * a font face or bitmap core, and one glyph outline held as a stream of words. loadGlyphOutline or
 * setOutline puts the words in place and rewinds the cursor; repeated nextOutlineSegment calls
 * then walk them through readPoint. The cursor and the pen position live in the character itself,
 * so one outline is read at a time and loading another restarts the walk.
 */
#include "player/display/character/SCharacter.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/character/CharacterMeshCache.h"
#include "player/display/drawinglist/DrawingRecords.h"
#include "player/loading/parser/StreamParser.h"
#include "render/bitmaps/core/SBitmapCore.h"

namespace coreplayer {

// Searches the table in order, so tag 32 gives kCharShape and an unlisted tag such as 12 gives -1.
// No kind is negative, so -1 cannot be mistaken for one.
int32_t characterKindForTag(int32_t tagCode)
{
    struct Entry { int32_t tag, kind; };
    static constexpr Entry kTags[] = {
        { 2, kCharShape }, { 22, kCharShape }, { 32, kCharShape }, { 83, kCharShape },
        { 6, kCharBitmap }, { 20, kCharBitmap }, { 21, kCharBitmap }, { 35, kCharBitmap }, { 36, kCharBitmap }, { 90, kCharBitmap },
        { 7, kCharButton }, { 34, kCharButton },
        { 10, kCharFont }, { 48, kCharFont }, { 75, kCharFont }, { 91, kCharFont },
        { 11, kCharStaticText }, { 33, kCharStaticText },
        { 14, kCharSound }, { 1022, kCharSound },
        { 39, kCharSprite },
        { 46, kCharMorphShape }, { 84, kCharMorphShape },
        { 37, kCharEditText },
        { 60, kCharVideo },
        { 87, kCharBinaryData },
    };
    for (const Entry& e : kTags) {
        if (e.tag == tagCode)
            return e.kind;
    }
    return -1;
}

SCharacter::SCharacter(NodeTimeline* ownerTimeline, uint16_t characterId, int32_t characterKind, uint16_t tag)
    : owner(ownerTimeline)
    , kind(characterKind)
    , id(characterId)
    , tagCode(tag)
{
}

SCharacter::~SCharacter()
{
    clearMeshes();
    // freeData nulls these pointers after deleting, so running it before the destructor does not
    // delete the data twice.
    if (kind == kCharBitmap)
        delete m_bitmap.core;
    if (kind == kCharFont && m_font.ownsFace)
        delete m_font.face;
}

bool SCharacter::storeMesh(MeshResourceOwner* owner, int32_t key, std::unique_ptr<CharacterMesh> mesh)
{
    if (!mesh)
        return false;
    if (!m_meshes)
        m_meshes = std::make_unique<CharacterMeshCache>();
    auto entry = std::make_unique<MeshCacheEntry>(key, std::move(mesh));
    // Keeps a plain pointer because the move below gives up 'entry'. It may be used only after
    // insert has succeeded, since a refused entry is destroyed.
    MeshCacheEntry* stored = entry.get();
    if (!m_meshes->insert(std::move(entry)))
        return false;
    // The entry is completed before registerEntry hands it to the owner, so the owner never
    // receives one without its callback and character.
    stored->releaseCallback = &MeshCacheEntry::release;
    stored->character = this;
    stored->owner = owner;
    if (owner)
        owner->registerEntry(*stored);
    return true;
}

CharacterMesh* SCharacter::findMesh(int32_t key)
{
    MeshCacheEntry* entry = m_meshes ? m_meshes->find(key) : nullptr;
    if (!entry)
        return nullptr;
    if (entry->owner)
        entry->owner->touchEntry(*entry);
    return entry->mesh.get();
}

void SCharacter::dropMesh(int32_t key)
{
    if (m_meshes)
        m_meshes->erase(key);
}

// Dropping the whole cache is enough: storeMesh makes a new one when it is next needed, and
// findMesh and dropMesh accept a null cache.
void SCharacter::clearMeshes() { m_meshes.reset(); }

render::SRECT SCharacter::readScale9Grid() const
{
    render::SRECT grid;
    if (!scale9Record || scale9Length <= 0)
        return grid;
    StreamParser parser;
    parser.attach(scale9Record, 0, scale9Length);
    render::SRECT read;
    parser.getRect(read);
    // Reads into a separate rectangle so that a short record leaves 'grid' empty instead of half
    // filled.
    if (!parser.underrun())
        grid = read;
    return grid;
}

SCharacter* SCharacter::initRuntimeFont(CorePlayer* player, GlyphSource* face)
{
    auto* c = new SCharacter(nullptr, 0, kCharFont, kRuntimeFontTagCode);
    c->m_font.face = face;
    // Neither freeData nor the destructor deletes this face, so it must stay alive for as long as
    // the character uses it.
    c->m_font.ownsFace = false;
    c->m_font.fontFlags = 4;
    c->m_font.fontWord = 1;
    c->m_font.player = player;
    return c;
}

uint32_t SCharacter::glyphIndex(uint32_t code) const
{
    GlyphSource* face = getFontFace();
    if (!face)
        return kNoGlyph;
    uint32_t glyph = face->glyphForCode(code);
    return glyph == 0 ? kNoGlyph : glyph;
}

bool SCharacter::loadGlyphOutline(uint32_t glyph, const render::MATRIX& matrix)
{
    m_font.outline.clear();
    m_font.cursor = 0;
    GlyphSource* face = getFontFace();
    if (!face)
        return false;
    render::MATRIX m = matrix;
    render::MATRIX::toFixed(m);
    // y flipped: (a, -b, c, -d).
    render::MATRIX flipped;
    // Negating b and d negates the resulting y: under the identity, (3, 5) lands at (3, -5). Only
    // a to d are carried over; the translation of 'matrix' is not.
    flipped.fx = { m.fx.a, -m.fx.b, m.fx.c, -m.fx.d };
    std::vector<int32_t> words;
    if (!face->loadOutline(glyph, flipped, words))
        return false;
    setOutline(std::move(words));
    return true;
}

// The pen position in m_font.current is not reset, so an outline should begin with a move word to
// set its own start.
void SCharacter::setOutline(std::vector<int32_t> words)
{
    m_font.outline = std::move(words);
    m_font.cursor = 0;
}

// Takes two words without a bounds check; nextOutlineSegment makes sure beforehand that they are
// there.
render::SPOINT SCharacter::readPoint(const render::MATRIX* matrix)
{
    // Turns 16.16 pixels into rounded twips. 1.5 is 98304: shifted to 384, times 20 is 7680, plus
    // 128 and shifted again gives 30. Shifting by 8 first keeps the product within 32 bits.
    auto twips = [](int32_t v) { return ((v >> 8) * 20 + 128) >> 8; };
    std::vector<int32_t>& w = m_font.outline;
    render::SPOINT p { twips(w[m_font.cursor]), twips(w[m_font.cursor + 1]) };
    m_font.cursor += 2;
    if (matrix) {
        render::SPOINT out;
        render::MATRIX::transformPoint(*matrix, p, out);
        p = out;
    }
    return p;
}

int SCharacter::nextOutlineSegment(const render::MATRIX* matrix, render::QuadCurve& segment)
{
    std::vector<int32_t>& w = m_font.outline;
    if (m_font.cursor >= w.size())
        return kOutlineEnd;
    int32_t word = w[m_font.cursor++];
    size_t pointsNeeded = word == 1 || word == 2 ? 2 : word == 3 ? 4 : 0;
    // An unknown word or missing points end the outline. Moving the cursor to the end makes later
    // calls answer kOutlineEnd too. The cursor is at most size here, so the subtraction cannot
    // wrap.
    if (!pointsNeeded || w.size() - m_font.cursor < pointsNeeded) {
        m_font.cursor = w.size();
        return kOutlineEnd;
    }
    render::SPOINT from = m_font.current;
    switch (word) {
    case 1:
        m_font.current = readPoint(matrix);
        return kSegmentMove;
    case 2: {
        render::SPOINT to = readPoint(matrix);
        render::QuadCurve::setLine(segment, from, to);
        m_font.current = to;
        return kSegmentDrawn;
    }
    default: {
        // Two separate statements fix the order, control point first; as arguments of one call
        // they could be read in either order.
        render::SPOINT control = readPoint(matrix);
        render::SPOINT to = readPoint(matrix);
        render::QuadCurve::setCurve(segment, from, control, to);
        m_font.current = to;
        return kSegmentDrawn;
    }
    }
}

// Cached meshes are not touched here; they go with clearMeshes, dropMesh or the destructor.
void SCharacter::freeData(CorePlayer* player)
{
    if (player && isContentAborted(*player))
        return;
    flags &= ~kFlagSymbolClass;
    switch (kind) {
    case kCharFont:
        m_font.outline.clear();
        if (m_font.ownsFace)
            delete m_font.face;
        m_font.face = nullptr;
        m_font.ownsFace = false;
        break;
    case kCharBitmap:
        delete m_bitmap.core;
        m_bitmap.core = nullptr;
        break;
    default:
        // The other kinds' data (shapes, sounds, morphs, video blocks) is
        // held by the subsystems that decode them.
        break;
    }
}

} // namespace coreplayer
