#pragma once
// A character as a movie's definition tags record it: the display code's
// SCharacter (kind, id, bounds, the data span, owner) plus the words the
// readers that come later need (sprite frames, video frame spans, font
// tables, the spans of buttons and texts). Definitions are lazy: nothing
// here is decoded beyond the fields the tag puts first.

#include "player/display/character/SCharacter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace render { struct RefCountedBuffer; }

namespace coreplayer {

// A span of a movie buffer; empty without data.
struct DataSpan {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    bool empty() const { return !data; }
};

class FontCodeLookup;

// What the font tags record (kind 3).
struct FontDefinition {
    // DefineFontInfo's rest of tag (the first such tag's), and its tag code.
    DataSpan info;
    uint16_t infoTagCode = 0;
    // The tag's bytes after the id.
    DataSpan glyphData;
    // From the name to the glyph offset table.
    int32_t offsetTableDistance = 0;
    uint16_t glyphCount = 0;
    uint8_t fontFlags = 0;
    uint8_t language = 0;
    // One rectangle per glyph of the layout block; empty without one.
    std::vector<render::SRECT> glyphBounds;
    // (first code << 16 | second code) to the adjustment.
    std::unordered_map<uint32_t, int16_t> kerning;
    // Alignment zones by character code: the first two zones as words
    // (each a pair of 16-bit values) and the zone mask.
    struct Zones {
        uint32_t first = 0;
        uint32_t second = 0;
        uint8_t mask = 0;
    };
    std::unique_ptr<std::unordered_map<uint32_t, Zones>> zones;
    uint8_t csmHint = 0;
    // DefineFont4: its name in the movie buffer and the text engine's handle.
    bool defineFont4 = false;
    std::string font4Name;
    const void* textEngineFont = nullptr;
    // DefineFont4: the text engine's code-to-glyph lookup (owned by the
    // engine), and the reverse table glyphToCode fills from it on first use.
    FontCodeLookup* codeLookup = nullptr;
    std::vector<uint16_t> glyphCodes;
    bool glyphCodesBuilt = false;
    // The lowest character code that reaches the glyph, 0xFFFF when none.
    uint16_t glyphToCode(uint32_t glyph);

    // Font flags of DefineFont2 and DefineFont3.
    static constexpr uint8_t kWideCodes = 0x04;
    static constexpr uint8_t kWideOffsets = 0x08;
    static constexpr uint8_t kShiftJis = 0x40;
    static constexpr uint8_t kHasLayout = 0x80;
};

// A video stream (kind 10): one span per frame slot.
struct VideoDefinition {
    uint16_t frameCount = 0;
    int32_t currentFrame = -1;
    uint8_t codec = 0;
    std::vector<DataSpan> frames;
};

class MovieCharacter final : public SCharacter {
public:
    MovieCharacter(NodeTimeline* owner, uint16_t id, int32_t kind, uint16_t tagCode) : SCharacter(owner, id, kind, tagCode) { }
    ~MovieCharacter() override;

    // ---- Holds from outside the movie ----
    // A user outside the movie (a text line drawn in the font) holds the
    // character: the first hold takes a reference to the movie buffer its
    // data lies in, and the movie's dictionary lets go of a held character
    // (its owner cleared) instead of deleting it. The last release deletes
    // a character let go of. Player thread only.
    void hold();
    static void release(MovieCharacter* character);
    int32_t holds() const { return m_holds; }
    bool letGo() const { return m_letGo; }
    // The dictionary's end of the character: deleted unless held.
    static void dispose(MovieCharacter* character);

    // spriteBits: the sprite's init actions were queued.
    static constexpr uint32_t kInitActionsQueued = 0x01;

    // Export name (SCharacter::exportName points into it).
    void setExportName(const std::string& name);
    void clearExportName();

    // Shapes (tag 83) and morph shapes (tag 84): the flags byte.
    uint8_t shapeFlags = 0;
    // Sprites: frame count and the init-actions bit.
    uint16_t spriteFrames = 0;
    uint32_t spriteBits = 0;
    // Buttons: the DefineButtonSound span (the colour transform span is
    // SCharacter::button()'s).
    DataSpan buttonSound;
    // Texts: the CSMTextSettings span.
    DataSpan csmSettings;
    // Sounds: kSyntheticSound for tag 1022 (the sound of a loaded MP3 file).
    static constexpr uint8_t kSyntheticSound = 0x01;
    uint8_t soundFlags = 0;
    // A bitmap shown as a shape (kind 12): the bitmap and its fill (made by
    // the bitmap subsystem; opaque here).
    SCharacter* bitmapSource = nullptr;
    const void* bitmapFill = nullptr;
    // A placeholder (kind 96): the entry it stands for.
    SCharacter* standsFor = nullptr;
    // A loaded movie (kind 97) placed by a duplicate: whose data it shows.
    NodeTimeline* loadedMovie = nullptr;

    // Made on first use.
    FontDefinition& fontDefinition() { return *ensure(m_font); }
    const FontDefinition* fontDefinitionIfAny() const { return m_font.get(); }
    VideoDefinition& videoDefinition() { return *ensure(m_video); }
    const VideoDefinition* videoDefinitionIfAny() const { return m_video.get(); }
    void dropVideoDefinition() { m_video.reset(); }

private:
    template <class T>
    static T* ensure(std::unique_ptr<T>& p)
    {
        if (!p)
            p = std::make_unique<T>();
        return p.get();
    }

    std::string m_exportName;
    int32_t m_holds = 0;
    bool m_letGo = false;
    render::RefCountedBuffer* m_keptBytes = nullptr;
    std::unique_ptr<FontDefinition> m_font;
    std::unique_ptr<VideoDefinition> m_video;
};

} // namespace coreplayer
