#pragma once
// Builds movie containers for tests, fuzz corpora and the lab's movies: a
// list of tags (the movie's or a sprite's) with one builder per tag, and the
// container around it with a plain, zlib or LZMA body. Builders write what
// they are given; the raw escapes write malformed data on purpose.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qvx {

enum class Body { Plain, Zlib, Lzma };

namespace tag {
inline constexpr uint16_t End = 0, ShowFrame = 1, DefineShape = 2, PlaceObject = 4, RemoveObject = 5,
    SetBackgroundColor = 9, DefineShape2 = 22, PlaceObject2 = 26, RemoveObject2 = 28, DefineShape3 = 32,
    FrameLabel = 43, ExportAssets = 56, DefineSprite = 39, FileAttributes = 69, PlaceObject3 = 70,
    ImportAssets2 = 71, DoTVX = 72, SymbolClass = 76, DoTVX2 = 82, DefineShape4 = 83,
    DefineSceneAndFrameLabelData = 86, DefineBinaryData = 87, PlaceObject4 = 94, DefineScalingGrid = 78,
    DefineBits = 6, JPEGTables = 8, DefineBitsLossless = 20, DefineBitsJPEG2 = 21, DefineBitsJPEG3 = 35,
    DefineBitsLossless2 = 36, DefineBitsJPEG4 = 90,
    FreeCharacter = 3, DefineFont = 10, DoAction = 12, DefineFontInfo = 13, DefineButton2 = 34, DefineFont2 = 48,
    DefineButton = 7, DefineMorphShape = 46, DefineMorphShape2 = 84,
    ImportAssets = 57, DoInitAction = 59, DefineVideoStream = 60, VideoFrame = 61, DefineFontInfo2 = 62,
    EnableDebugger = 58, EnableDebugger2 = 64, ScriptLimits = 65, SetTabIndex = 66, DefineFont3 = 75, BitmapShape = 85, DefineFont4 = 91, EnableTelemetry = 93,
    DefineText = 11, DefineText2 = 33, DefineEditText = 37, DefineFontAlignZones = 73, CSMTextSettings = 74, SoundStreamHead = 18, SoundStreamBlock = 19, DefineSound = 14, DefineSoundWithFlags = 1022;
}

struct Rect {
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    // Fields at least this many bits wide (0: the fewest that hold them).
    int minBits = 0;
};

// a..d in 16.16 fixed, tx and ty in twips.
struct Matrix {
    int32_t a = 0x10000, b = 0, c = 0, d = 0x10000;
    int32_t tx = 0, ty = 0;
    static Matrix fromDoubles(double a, double b, double c, double d, int32_t tx, int32_t ty);
};

// Multipliers 8.8 (256 = 1.0) and add terms, red, green, blue, alpha.
struct ColorTransform {
    std::array<int16_t, 4> mul { 256, 256, 256, 256 };
    std::array<int16_t, 4> add { 0, 0, 0, 0 };
};

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A shape body: solid and bitmap fill styles, line styles and the path records.
struct Shape {
    struct LineStyle {
        uint16_t width = 20;
        Rgba colour;
        uint16_t flags = 0;          // extended form (DefineShape4) only
        uint16_t miterLimit = 0x300; // written when the join is miter (flags & 0x30 == 0x20)
    };
    struct Record {
        enum class Kind { Move, Fill0, Fill1, Line, Straight, Curve } kind;
        int32_t x = 0, y = 0;        // Move: absolute; Straight: delta; Curve: control delta
        int32_t x2 = 0, y2 = 0;      // Curve: anchor delta
        uint32_t index = 0;          // Fill0, Fill1, Line
    };
    Rect bounds;
    Rect edgeBounds;                 // DefineShape4
    uint8_t flags = 0;               // DefineShape4
    std::vector<Rgba> fills;
    // Bitmap fill styles, numbered after the solid ones: the bitmap's
    // character id, the style type (0x40 repeat, 0x41 clipped, 0x42 and 0x43
    // the same unsmoothed) and the bitmap matrix (20 twips per bitmap pixel
    // for one bitmap pixel per stage pixel).
    struct BitmapFill {
        uint16_t bitmap = 0;
        uint8_t type = 0x41;
        Matrix matrix { 20 << 16, 0, 0, 20 << 16, 0, 0 };
    };
    std::vector<BitmapFill> bitmapFills;
    std::vector<LineStyle> lines;
    std::vector<Record> records;

    Shape& moveTo(int32_t x, int32_t y) { records.push_back({ Record::Kind::Move, x, y }); return *this; }
    Shape& fill0(uint32_t i) { records.push_back({ Record::Kind::Fill0, 0, 0, 0, 0, i }); return *this; }
    Shape& fill1(uint32_t i) { records.push_back({ Record::Kind::Fill1, 0, 0, 0, 0, i }); return *this; }
    Shape& line(uint32_t i) { records.push_back({ Record::Kind::Line, 0, 0, 0, 0, i }); return *this; }
    Shape& lineBy(int32_t dx, int32_t dy) { records.push_back({ Record::Kind::Straight, dx, dy }); return *this; }
    Shape& curveBy(int32_t cx, int32_t cy, int32_t ax, int32_t ay) { records.push_back({ Record::Kind::Curve, cx, cy, ax, ay }); return *this; }
};

// One filter of a placed object's filter list, its fields in their record
// encodings: 16.16 fixed point for blur sizes, angle (radians) and
// distance, 8.8 for the strength.
struct Filter {
    enum Id : uint8_t { DropShadow = 0, Blur = 1, Glow = 2, Bevel = 3, GradientGlow = 4, Convolution = 5,
                        ColorMatrix = 6, GradientBevel = 7 };
    uint8_t id = Blur;
    Rgba color;                      // drop shadow, glow; a bevel's lit side
    Rgba secondColor;                // a bevel's shaded side
    uint32_t blurX = 0x40000, blurY = 0x40000;
    uint32_t angle = 0, distance = 0;
    uint16_t strength = 0x100;
    bool inner = false, knockout = false, compositeSource = true, onTop = false;
    uint8_t quality = 1;             // 5 bits; 4 bits for bevels and gradients
    std::vector<Rgba> colors;        // gradients: the count is colors.size()
    std::vector<uint8_t> ratios;     // one per colour (missing ones are 0)
    uint8_t matrixX = 0, matrixY = 0;
    float divisor = 1, bias = 0;
    std::vector<float> matrix;       // convolution: matrixX * matrixY values; colour matrix: 20
    Rgba defaultColor;               // convolution
    bool preserveAlpha = false, clamp = false;
    // Bytes written after the id instead of the record (cut or unknown records).
    std::optional<std::vector<uint8_t>> raw;

    static uint32_t fixed(double v);     // 16.16
    static uint16_t fixed8(double v);    // 8.8
};

// The count byte is the number of filters unless given.
struct FilterList {
    std::optional<uint8_t> count;
    std::vector<Filter> filters;
};

struct Placement {
    int version = 2;                 // 1 to 4
    uint16_t depth = 1;
    std::optional<uint16_t> character;
    bool move = false;
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<uint16_t> ratio;
    std::optional<std::string> name;
    std::optional<uint16_t> clipDepth;
    std::optional<std::string> className;   // versions 3 and 4
    std::optional<FilterList> filters;      // versions 3 and 4
    std::optional<uint8_t> blendMode;
    std::optional<uint8_t> cacheAsBitmap;
    std::optional<uint8_t> visible;
    bool hasImage = false;                  // versions 3 and 4: the character is a bitmap shown as a shape
    std::optional<Rgba> opaqueBackground;   // versions 3 and 4
    // Clip-action records, written as given after everything else.
    std::optional<std::vector<uint8_t>> clipActions;
    // Version 4: the AMF3 metadata, last.
    std::optional<std::vector<uint8_t>> metadata;
};

// A font of DefineFont2 and DefineFont3: glyph outlines are shapes with one
// fill style (their fills hold one entry; its colour is not written).
struct Font {
    // Font flags.
    static constexpr uint8_t kBold = 0x01, kItalic = 0x02, kWideCodes = 0x04, kWideOffsets = 0x08, kAnsi = 0x10,
        kSmallText = 0x20, kShiftJis = 0x40, kLayout = 0x80;
    struct Glyph {
        uint16_t code = 0;
        Shape outline;
        int16_t advance = 0;
        Rect bounds;
    };
    struct Kerning {
        uint16_t first = 0, second = 0;
        int16_t adjustment = 0;
    };
    std::string name;
    // Wide offsets and wide codes are added when the data needs them; the
    // layout flag when 'layout' is set.
    uint8_t flags = 0;
    uint8_t language = 1;
    std::vector<Glyph> glyphs;
    bool layout = false;
    int16_t ascent = 0, descent = 0, leading = 0;
    std::vector<Kerning> kerning;
};

// An edit-text definition (tag 37). The flag bits of the optional fields
// (font 0x1, max length 0x2, colour 0x4, text 0x80, layout 0x2000, font
// class 0x8000) are added for the fields given; 'flags' holds the others.
// 'raw' replaces everything after the bounds (malformed records).
struct EditText {
    static constexpr uint16_t kHasFont = 0x0001, kHasMaxLength = 0x0002, kHasColour = 0x0004, kReadOnly = 0x0008,
        kPassword = 0x0010, kMultiline = 0x0020, kWordWrap = 0x0040, kHasText = 0x0080, kEmbedFonts = 0x0100,
        kHtml = 0x0200, kWasStatic = 0x0400, kBorder = 0x0800, kNoSelect = 0x1000, kHasLayout = 0x2000,
        kAutoSize = 0x4000, kHasFontClass = 0x8000;
    struct Layout {
        uint8_t align = 0;
        uint16_t leftMargin = 0, rightMargin = 0;
        int16_t indent = 0, leading = 0;
    };
    Rect bounds;
    uint16_t flags = 0;
    std::optional<uint16_t> font;            // with 'height'
    std::optional<std::string> fontClass;    // with 'height', when no font id is given
    uint16_t height = 0;
    std::optional<Rgba> colour;
    std::optional<uint16_t> maxLength;
    std::optional<Layout> layout;
    std::string variableName;
    std::optional<std::string> initialText;
    std::optional<std::vector<uint8_t>> raw;
};

// A static text of DefineText (tag 11, RGB colours) or DefineText2 (tag 33,
// RGBA): runs of glyph entries (index, signed advance), each run naming
// what changes from the run before.
struct Text {
    struct Run {
        std::optional<uint16_t> font;   // written with 'height'
        uint16_t height = 0;
        std::optional<Rgba> colour;
        std::optional<int16_t> x, y;
        std::vector<std::pair<uint32_t, int32_t>> glyphs;
        // Replaces the flags byte (0x80 | the fields' bits), for malformed data.
        std::optional<uint8_t> flags;
    };
    Rect bounds;
    Matrix matrix;
    // The narrowest fields that hold every entry unless given; counts above
    // 32 write leading zero bits.
    std::optional<uint8_t> glyphBits, advanceBits;
    std::vector<Run> runs;
};

// One character record of a button: the states it shows (up 1, over 2,
// down 4, hit 8), its character, depth and transform.
struct ButtonRecord {
    uint8_t states = 1;
    uint16_t character = 0;
    uint16_t depth = 1;
    Matrix matrix;
    ColorTransform colorTransform;
    std::optional<FilterList> filters;
    std::optional<uint8_t> blendMode;
};

struct ButtonAction {
    uint16_t conditions = 0;
    std::vector<uint8_t> actions;   // the action bytes, ending with their 0
};

// One action of a placed clip's clip-action block: its event flags, the
// key code (written when the flags hold key press 0x20000), the action
// bytes; 'length' replaces the written length (key byte included).
struct ClipAction {
    uint32_t flags = 0;
    uint8_t keyCode = 0;
    std::vector<uint8_t> actions;
    std::optional<uint32_t> length;
};

// The clip-action block of a Placement: the events of all actions (or
// 'allEvents'), each action, then zero flags. Flags are 16 bits wide for
// movies before version 6, else 32.
std::vector<uint8_t> clipActionBlock(const std::vector<ClipAction>& actions, int movieVersion,
                                     std::optional<uint32_t> allEvents = {});

struct LosslessBitmap {
    uint8_t format = 5;   // 3 colour-mapped, 4 RGB 5-5-5, 5 32-bit
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<Rgba> colours;
    std::vector<uint8_t> rows;
};

// The body of tag 20 or 36 after the character id; 'streamBytes' (when set)
// cuts the zlib stream to that many bytes.
std::vector<uint8_t> losslessBody(bool withAlpha, const LosslessBitmap& bitmap,
                                  std::optional<size_t> streamBytes = {});

using CompiledBlockId = std::array<uint8_t, 20>;
using NamedIds = std::vector<std::pair<uint16_t, std::string>>;

class TagList {
public:
    // Any tag; 'forceLong' writes the 4-byte length form even for short bodies.
    TagList& raw(uint16_t code, std::span<const uint8_t> body, bool forceLong = false);
    // Bytes appended verbatim, with no tag header.
    TagList& rawBytes(std::span<const uint8_t> bytes);
    // The next tag takes the 4-byte length form, however short its body.
    TagList& longForm();

    TagList& fileAttributes(uint32_t flags);
    TagList& setBackgroundColor(Rgba colour);
    TagList& showFrame();
    TagList& end();
    TagList& frameLabel(const std::string& name, bool anchor = false);
    TagList& sceneAndFrameLabelData(const std::vector<std::pair<uint32_t, std::string>>& scenes,
                                    const std::vector<std::pair<uint32_t, std::string>>& labels);
    // version 1 to 4: tags 2, 22, 32, 83.
    TagList& defineShape(int version, uint16_t id, const Shape& shape);
    // The sprite's frame count defaults to its ShowFrame tags; an End is added when missing.
    TagList& defineSprite(uint16_t id, const TagList& tags, std::optional<uint16_t> frameCount = {});
    TagList& placeObject(const Placement& placement);
    TagList& removeObject(uint16_t character, uint16_t depth);
    TagList& removeObject2(uint16_t depth);
    // Tag 72 with the 24-byte reference form naming a block built into the program.
    TagList& doTvxReference(const CompiledBlockId& block);
    // Tag 72 with any bytes (plain bytecode only to test its refusal).
    TagList& doTvxBytes(std::span<const uint8_t> bytes);
    // Tag 82: flags, name, then the block bytes.
    TagList& doTvx2(uint32_t flags, const std::string& name, std::span<const uint8_t> bytes);
    TagList& symbolClass(const NamedIds& symbols);
    TagList& exportAssets(const NamedIds& assets);
    TagList& importAssets2(const std::string& url, const NamedIds& assets);
    TagList& defineBinaryData(uint16_t id, std::span<const uint8_t> data);
    // The nine-slice grid (local twips) of an already defined character.
    TagList& defineScalingGrid(uint16_t id, const Rect& grid);

    // Bitmap characters. Tag 6 holds JPEG data that uses the movie's shared
    // tables (tag 8); tags 21, 35 and 90 hold a whole image file.
    TagList& jpegTables(std::span<const uint8_t> tables);
    TagList& defineBits(uint16_t id, std::span<const uint8_t> jpeg);
    TagList& defineBitsJpeg2(uint16_t id, std::span<const uint8_t> image);
    // 'alpha' is one byte per pixel, row by row, deflated into the tag.
    TagList& defineBitsJpeg3(uint16_t id, std::span<const uint8_t> image, std::span<const uint8_t> alpha);
    // Without alpha bytes the tag ends with the image.
    TagList& defineBitsJpeg4(uint16_t id, std::span<const uint8_t> image, uint16_t deblocking,
                             std::span<const uint8_t> alpha);
    // Tags 20 (colour table entries red, green, blue) and 36 (red, green,
    // blue, alpha). 'colours' is used by format 3 only; 'rows' are the pixel
    // rows as the format stores them (padded to 4 bytes, words big-endian),
    // deflated after the table.
    TagList& defineBitsLossless(uint16_t id, bool withAlpha, const LosslessBitmap& bitmap);

    // Fonts: tags 48 (version 2) and 75 (version 3), and the info tags 13
    // (version 1) and 62 (version 2, with a language byte) whose 'flags' are
    // their own (small text 0x20, italic 0x04, bold 0x02, wide codes 0x01,
    // and 0x40 for language 2 in tag 13).
    TagList& defineFont(int version, uint16_t id, const Font& font);
    TagList& defineFontInfo(int version, uint16_t font, const std::string& name, uint8_t flags, uint8_t language,
                            const std::vector<uint16_t>& codes);
    // Tag 91: the id, the flags (bold 0x01, italic 0x02, font data 0x04),
    // the name with its NUL, then 'data' (the font program) as it is.
    TagList& defineFont4(uint16_t id, uint8_t flags, const std::string& name, std::span<const uint8_t> data);
    TagList& defineEditText(uint16_t id, const EditText& text);
    // Tag 74 for a text character: the renderer (bits 7-6) and grid fit
    // (bits 5-3) in one byte, thickness and sharpness as little-endian
    // floats, a reserved zero byte; 'cutAfter' keeps only that many bytes
    // after the id (a cut record).
    TagList& csmTextSettings(uint16_t text, uint8_t renderer, uint8_t gridFit, float thickness, float sharpness,
                             std::optional<size_t> cutAfter = std::nullopt);
    // Tag 73: the table hint (bits 7-6), then per glyph two zones of two
    // half-float words (alignment coordinate, range) and the zone mask.
    struct AlignZone {
        uint16_t coordinate = 0, range = 0;   // half floats as stored
    };
    struct GlyphZones {
        AlignZone x, y;
        uint8_t mask = 3;   // bit 0 x, bit 1 y
    };
    TagList& defineFontAlignZones(uint16_t font, uint8_t csmHint, const std::vector<GlyphZones>& glyphs);
    // Tag 11 (version 1) or 33 (version 2).
    TagList& defineText(int version, uint16_t id, const Text& text);
    TagList& defineButton2(uint16_t id, bool trackAsMenu, const std::vector<ButtonRecord>& records,
                           const std::vector<ButtonAction>& actions = {});
    // Tag 7: the records without colour transforms (a DefineButtonCxform
    // tag carries those), then the action bytes, ending with their 0.
    TagList& defineButton(uint16_t id, const std::vector<ButtonRecord>& records, std::span<const uint8_t> actions = {});
    // Tags 46 (version 1) and 84 (version 2: the edge bounds, taken equal to
    // the bounds, and 'flags'), then a morph body (ShapeBodies.h).
    TagList& defineMorphShape(int version, uint16_t id, const Rect& startBounds, const Rect& endBounds,
                              std::span<const uint8_t> body, uint8_t flags = 0);
    // Tag 60; 'flags' holds deblocking (bits 1-3) and smoothing (bit 0).
    TagList& defineVideoStream(uint16_t id, uint16_t frames, uint16_t width, uint16_t height, uint8_t flags, uint8_t codec);
    TagList& videoFrame(uint16_t stream, uint16_t frame, std::span<const uint8_t> data);
    // Tag 93: the reserved word, then the digest (32 bytes; other lengths for malformed fixtures).
    TagList& enableTelemetry(std::span<const uint8_t> digest = {});
    // Tag 58: the debugger's password text (the player reads only tag 64);
    // tag 64: the reserved word, then the password text.
    TagList& enableDebugger(std::string_view password);
    TagList& enableDebugger2(std::string_view password);
    TagList& doAction(std::span<const uint8_t> actions);
    TagList& doInitAction(uint16_t sprite, std::span<const uint8_t> actions);
    TagList& freeCharacter(uint16_t id);
    TagList& setTabIndex(uint16_t depth, uint16_t index);
    TagList& importAssets(const std::string& url, const NamedIds& assets);
    TagList& scriptLimits(uint16_t recursionDepth, uint16_t timeoutSeconds);
    // Tag 85: a bitmap character shown as a shape of the given bounds at a depth.
    TagList& bitmapShape(uint16_t bitmap, uint16_t depth, const Rect& bounds);
    // Tag 18: the playback and stream format bytes, samples per block, latency seek.
    TagList& soundStreamHead(uint8_t playback, uint8_t stream, uint16_t samples, int16_t latency);
    // Tag 19: one block of stream sound after its sample and seek counts.
    TagList& soundStreamBlock(uint16_t samples, uint16_t seek, std::span<const uint8_t> data);
    // Tag 1022: a sound of a loaded file, its format byte, 44.1 kHz sample count and seek samples.
    TagList& defineSoundWithFlags(uint16_t id, uint8_t format, uint32_t samples, uint16_t seek, std::span<const uint8_t> data);
    // Tag 14 as given: the format byte (format << 4 | rate << 2 | 16-bit << 1 | stereo), sample count, data.
    TagList& defineSound(uint16_t id, uint8_t flags, uint32_t samples, std::span<const uint8_t> data);
    // Tag 14 around an MP3 file: rate, channels and sample count come from its frame headers (an ID3v2
    // tag in front is skipped); 'seek' is the count of lead-in samples a player skips. Throws
    // std::invalid_argument when the data holds no whole frame or a rate the tag cannot name.
    TagList& defineSoundMp3(uint16_t id, std::span<const uint8_t> mp3, uint16_t seek);

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    uint16_t showFrames() const { return m_showFrames; }
    bool endsWithEnd() const { return m_lastCode == tag::End; }

private:
    std::vector<uint8_t> m_bytes;
    uint16_t m_showFrames = 0;
    int m_lastCode = -1;
    bool m_longNext = false;
};

struct ContainerOptions {
    Body body = Body::Plain;
    std::optional<uint32_t> totalLength;   // a wrong length for malformed files
    bool lzmaEndMarker = true;             // false: an LZMA body the decoder must refuse
    std::optional<uint32_t> lzmaDictionary;
};

class QvxWriter : public TagList {
public:
    // 'rate' in 8.8 frames per second.
    QvxWriter(uint8_t version, Rect frame, uint16_t rate);

    void setFrameCount(uint16_t count) { m_frameCount = count; }
    void setVersion(uint8_t version) { m_version = version; }
    // The movie in memory: "XVQ", version, length, movie header and tags.
    std::vector<uint8_t> movieBytes() const;
    // The file with the chosen body.
    std::vector<uint8_t> finish(const ContainerOptions& options = {}) const;

private:
    uint8_t m_version;
    Rect m_frame;
    uint16_t m_rate;
    std::optional<uint16_t> m_frameCount;
};

// The bodies on their own, as the container stores them after byte 8.
std::vector<uint8_t> zlibBody(std::span<const uint8_t> movieAfterHeader);
std::vector<uint8_t> lzmaBody(std::span<const uint8_t> movieAfterHeader, bool endMarker, uint32_t dictionary);

} // namespace qvx
