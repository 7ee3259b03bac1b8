#pragma once
// A character definition of a movie: what a display node shows. Kept in the
// movie's dictionary under its id; nodes point at it and copy its kind.

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/QuadCurve.h"
#include "render/raster/primitives/SRect.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace render { class SBitmapCore; }

namespace coreplayer {

class BitmapDataRef;
class CharacterMesh;
class CharacterMeshCache;
class CorePlayer;
class MeshResourceOwner;
class NodeTimeline;

enum CharacterKind : int32_t {
    kCharShape = 0,
    kCharBitmap = 1,
    kCharButton = 2,
    kCharFont = 3,
    kCharStaticText = 4,
    kCharSound = 5,
    kCharSprite = 6,
    kCharMorphShape = 7,
    kCharEditText = 9,
    kCharVideo = 10,
    kCharBitmapNode = 12,
    kCharBinaryData = 13,
    kCharTextLine = 14,
    kCharPlaceholder = 96,
    kCharScriptSprite = 97,
    kCharStageRoot = 98,
};

// The kind a defining tag produces; -1 for a tag that defines no character.
int32_t characterKindForTag(int32_t tagCode);

// The glyphs of a font face as the font engine gives them: a glyph index
// for a character code (0: none) and a glyph's outline under a 16.16
// transform, as outline words (1 move, 2 line, 3 curve, each followed by its
// points as 16.16 x, y pairs).
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    virtual uint32_t glyphForCode(uint32_t code) = 0;
    virtual bool loadOutline(uint32_t glyph, const render::MATRIX& transform, std::vector<int32_t>& words) = 0;
};

class SCharacter {
public:
    static constexpr uint16_t kRuntimeTagCode = 255;
    static constexpr uint16_t kRuntimeFontTagCode = 91;
    static constexpr uint8_t kFlagRuntime = 0x1;
    static constexpr uint8_t kFlagSymbolClass = 0x2;
    static constexpr uint8_t kVideoSmoothing = 0x1;
    static constexpr int kVideoDeblockingShift = 1;
    static constexpr uint8_t kVideoDeblockingMask = 0xe;
    static constexpr uint32_t kNoGlyph = 0xffff;
    // nextOutlineSegment's answers.
    static constexpr int kSegmentDrawn = 0;
    static constexpr int kSegmentMove = 1;
    static constexpr int kOutlineEnd = 128;

    SCharacter(NodeTimeline* owner, uint16_t id, int32_t kind, uint16_t tagCode);
    // Virtual: the timeline's definitions derive from it and nodes delete
    // the runtime-made ones they own.
    virtual ~SCharacter();
    SCharacter(const SCharacter&) = delete;
    SCharacter& operator=(const SCharacter&) = delete;

    // A font (kind 3, tag 91) over a face it does not own.
    static SCharacter* initRuntimeFont(CorePlayer* player, GlyphSource* face);

    GlyphSource* getFontFace() const { return kind == kCharFont ? m_font.face : nullptr; }
    // 0xffff without a face, or when the face has no glyph for the code.
    uint32_t glyphIndex(uint32_t code) const;
    // Loads a glyph's outline with y flipped; false (and no outline) without
    // a face or when the face cannot load it.
    bool loadGlyphOutline(uint32_t glyph, const render::MATRIX& matrix);
    // Sets the outline words directly (what loadGlyphOutline stores).
    void setOutline(std::vector<int32_t> words);
    // The next segment of the loaded outline, points in twips mapped through
    // 'matrix' when given: kSegmentMove, kSegmentDrawn (a line stored as a
    // curve with its midpoint as control, or a curve) or kOutlineEnd.
    int nextOutlineSegment(const render::MATRIX* matrix, render::QuadCurve& segment);

    // The scaling grid stored with the character, in local twips: the empty
    // rectangle without a grid record or when the record is cut short.
    render::SRECT readScale9Grid() const;

    // Releases the kind data (nothing once the player's content was aborted).
    void freeData(CorePlayer* player);

    // The GPU meshes of a font's glyphs by glyph index (CharacterMeshCache.h):
    // stored and registered with the renderer's resource list, false (the
    // mesh destroyed) when the key is taken; found (and marked used); dropped
    // by the renderer; all destroyed by clearMeshes and with the character.
    bool storeMesh(MeshResourceOwner* owner, int32_t key, std::unique_ptr<CharacterMesh> mesh);
    CharacterMesh* findMesh(int32_t key);
    void dropMesh(int32_t key);
    void clearMeshes();

    // Kind data of the kinds this subsystem reads.
    struct FontData {
        GlyphSource* face = nullptr;
        bool ownsFace = false;
        int32_t fontFlags = 0;
        int32_t fontWord = 0;
        CorePlayer* player = nullptr;
        std::vector<int32_t> outline;
        size_t cursor = 0;
        render::SPOINT current;
    };
    struct BitmapData {
        render::SBitmapCore* core = nullptr;   // owned
    };
    struct ButtonData {
        uint8_t trackFlags = 0;
        // The first tag format's separate colour transform record (with alpha); null when none.
        const uint8_t* colorTransform = nullptr;
        int32_t colorTransformLength = 0;
        // The sound record: four entries (roll out, roll over, press,
        // release) of a sound id and, when it is not 0, a sound-info record.
        const uint8_t* sounds = nullptr;
        int32_t soundsLength = 0;
    };

    render::SRECT bounds;
    render::SRECT edgeBounds;
    // Shapes and morph shapes: bit 0 the shape has scaling strokes, bit 1
    // non-scaling strokes.
    uint8_t strokeFlags = 0;
    // Morph shapes: bounds and edge bounds at the end (the start ones above).
    render::SRECT morphEndBounds;
    render::SRECT morphEndEdgeBounds;
    // The rest of a scaling-grid tag naming this character: a RECT, read
    // when a node is placed (readScale9Grid).
    const uint8_t* scale9Record = nullptr;
    int32_t scale9Length = 0;
    SCharacter* next = nullptr;
    NodeTimeline* owner = nullptr;   // the root timeline of the defining movie
    const char* exportName = nullptr;
    const uint8_t* data = nullptr;
    int32_t dataLength = INT_MAX;
    int32_t kind;
    uint16_t id;
    uint16_t tagCode;
    uint8_t flags = 0;
    // A video character's display byte: bit 0 smoothing, bits 1-3 deblocking.
    uint8_t videoFlags = 0;
    int32_t position = 0;
    // A Bitmap node's character (kind 12): the link to the bitmap it shows.
    std::unique_ptr<BitmapDataRef> bitmapRef;

    FontData& font() { return m_font; }
    BitmapData& bitmap() { return m_bitmap; }
    ButtonData& button() { return m_button; }
    const ButtonData& button() const { return m_button; }

private:
    render::SPOINT readPoint(const render::MATRIX* matrix);

    FontData m_font;
    std::unique_ptr<CharacterMeshCache> m_meshes;
    BitmapData m_bitmap;
    ButtonData m_button;
};

} // namespace coreplayer
