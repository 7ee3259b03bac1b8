/*
 * Serialises movie tags and the container around them into bytes. A tag builder here lays out its
 * body, usually in a local BitWriter, and hands it to TagList::raw(), which puts the header in
 * front and appends both to the list. The list also tracks its ShowFrame count and last tag code,
 * which defineSprite() and movieBytes() use for default frame counts and for deciding whether an
 * End is missing. QvxWriter::movieBytes() puts the movie header before the collected tags and
 * fills in the length last; finish() then compresses what follows the first 8 bytes. Tags come out
 * in call order, so a definition must be added before the tags that rely on it.
 */
#include "tools/qvx/QvxWriter.h"

#include "base/Saturating.h"
#include "tools/qvx/BitWriter.h"
#include "tools/qvx/RecordEncoding.h"

#include <algorithm>
#include <stdexcept>

namespace qvx {

namespace {

// This value in the low six bits of a tag header announces a 32-bit length, so the longest body
// the short form can state is 62 bytes.
constexpr int kShortLengthLimit = 0x3f;
constexpr uint32_t kReferenceFormVersion = 0;

// Writes the fill and line style tables that precede the path records. The version picks the count
// form, whether colours carry alpha and which line style layout is used.
void writeStyles(BitWriter& w, const Shape& shape, int version)
{
    bool alpha = version >= 3;
    auto count = [&](size_t n) {
        // 255 is the escape to a 16-bit count, so 255 itself must also take the long form: 254 is
        // one byte, while 300 is 255 followed by 300 in 16 bits. Version 1 has no escape.
        if (n >= 255 && version >= 2) {
            w.u8(255);
            w.u16(uint32_t(n));
        } else {
            w.u8(uint32_t(n));
        }
    };
    // Solid and bitmap fills share one count and one numbering. The solid ones must be written
    // first, because path records select a fill by its position in the combined table.
    count(shape.fills.size() + shape.bitmapFills.size());
    for (const Rgba& fill : shape.fills) {
        w.u8(0x00);
        writeColour(w, fill, alpha);
    }
    for (const Shape::BitmapFill& fill : shape.bitmapFills) {
        w.u8(fill.type);
        w.u16(fill.bitmap);
        writeMatrix(w, fill.matrix);
    }
    count(shape.lines.size());
    for (const Shape::LineStyle& line : shape.lines) {
        w.u16(line.width);
        if (version == 4) {
            // Bit 0x08 is cleared whatever the caller set, since a plain colour is what follows
            // here in each case.
            w.u16(line.flags & ~0x08u);
            // The limit is present only when the two join bits read 0x20; for other joins the
            // colour follows the flags directly.
            if ((line.flags & 0x30) == 0x20)
                w.u16(line.miterLimit);
            writeColour(w, line.colour, true);
        } else {
            writeColour(w, line.colour, alpha);
        }
    }
}

} // namespace

// Packs the path records as a bit stream. The index widths are derived once from the table sizes
// and stored up front, so the style tables must be complete before this runs and must not change
// between writeStyles() and this call.
void writeShapeRecords(BitWriter& w, const Shape& shape)
{
    // The width is taken from the count itself, not count - 1, so that an index equal to the count
    // still fits: three fills need two bits for indices up to 3.
    int fillBits = BitWriter::unsignedBits(uint32_t(shape.fills.size() + shape.bitmapFills.size()));
    int lineBits = BitWriter::unsignedBits(uint32_t(shape.lines.size()));
    w.ubits(uint32_t(fillBits), 4);
    w.ubits(uint32_t(lineBits), 4);
    // Consecutive style changes share one record when each flag is still free.
    for (size_t i = 0; i < shape.records.size();) {
        const Shape::Record& r = shape.records[i];
        if (r.kind == Shape::Record::Kind::Straight) {
            // The 4-bit size field stores n - 2, so widths below 2 are raised to 2 to keep it from
            // going negative. For the delta (20, 0), 20 needs six bits with its sign, and the
            // field holds 4.
            int n = std::max(2, BitWriter::signedBits({ r.x, r.y }));
            w.ubits(1, 1);
            w.ubits(1, 1);
            w.ubits(uint32_t(n - 2), 4);
            bool general = r.x != 0 && r.y != 0;
            w.ubits(general, 1);
            if (general) {
                w.sbits(r.x, n);
                w.sbits(r.y, n);
            } else {
                // Axis-aligned edges store one delta and a bit that says which: 1 for vertical, 0
                // for horizontal. A zero-length edge has x == 0 and so goes out as a vertical edge
                // of 0.
                w.ubits(r.x == 0, 1);
                w.sbits(r.x == 0 ? r.y : r.x, n);
            }
            ++i;
            continue;
        }
        if (r.kind == Shape::Record::Kind::Curve) {
            // One width serves all four deltas, so the largest of them sets the cost of the whole
            // record.
            int n = std::max(2, BitWriter::signedBits({ r.x, r.y, r.x2, r.y2 }));
            w.ubits(1, 1);
            w.ubits(0, 1);
            w.ubits(uint32_t(n - 2), 4);
            for (int32_t v : { r.x, r.y, r.x2, r.y2 })
                w.sbits(v, n);
            ++i;
            continue;
        }
        const Shape::Record* move = nullptr;
        const Shape::Record* fill0 = nullptr;
        const Shape::Record* fill1 = nullptr;
        const Shape::Record* line = nullptr;
        // Gathers style changes until an edge or a second change of the same kind. Move, Line,
        // Move therefore gives two records, the first holding Move and Line. The first pass always
        // fills a slot, because edges were handled above, so the outer loop always advances.
        for (; i < shape.records.size(); ++i) {
            const Shape::Record& s = shape.records[i];
            const Shape::Record** slot = s.kind == Shape::Record::Kind::Move ? &move
                : s.kind == Shape::Record::Kind::Fill0 ? &fill0
                : s.kind == Shape::Record::Kind::Fill1 ? &fill1
                : s.kind == Shape::Record::Kind::Line ? &line : nullptr;
            if (!slot || *slot)
                break;
            *slot = &s;
        }
        w.ubits(0, 1);
        w.ubits(uint32_t(line != nullptr) << 3 | uint32_t(fill1 != nullptr) << 2 | uint32_t(fill0 != nullptr) << 1
                    | uint32_t(move != nullptr), 5);
        // The fields follow in this fixed order, whatever order the caller added the changes in.
        if (move) {
            int n = BitWriter::signedBits({ move->x, move->y });
            w.ubits(uint32_t(n), 5);
            w.sbits(move->x, n);
            w.sbits(move->y, n);
        }
        if (fill0)
            w.ubits(fill0->index, fillBits);
        if (fill1)
            w.ubits(fill1->index, fillBits);
        if (line)
            w.ubits(line->index, lineBits);
    }
    w.ubits(0, 6);   // end record
    w.flush();
}

// Converts only the four scale and skew terms to 16.16; tx and ty are taken as twips without
// scaling.
Matrix Matrix::fromDoubles(double a, double b, double c, double d, int32_t tx, int32_t ty)
{
    // Half a unit is added away from zero so that dropping the fraction rounds to nearest for both
    // signs: 1.0 becomes 65536.5 before conversion and ends as 65536.
    auto fixed = [](double v) { return base::saturatingToInt32(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); };
    return { fixed(a), fixed(b), fixed(c), fixed(d), tx, ty };
}

// Appends one tag and updates the state that the frame count and End defaults depend on.
TagList& TagList::raw(uint16_t code, std::span<const uint8_t> body, bool forceLong)
{
    BitWriter w;
    forceLong = forceLong || m_longNext;
    // The request from longForm() is used up by this one tag, even if forceLong or the body size
    // would have chosen the long form anyway.
    m_longNext = false;
    if (body.size() < kShortLengthLimit && !forceLong) {
        // The code sits above six length bits: ShowFrame with no body is 1 << 6, or 0x0040.
        w.u16(uint32_t(code) << 6 | uint32_t(body.size()));
    } else {
        w.u16(uint32_t(code) << 6 | kShortLengthLimit);
        w.u32(uint32_t(body.size()));
    }
    w.bytes(body);
    const auto& out = w.data();
    m_bytes.insert(m_bytes.end(), out.begin(), out.end());
    if (code == tag::ShowFrame)
        ++m_showFrames;
    m_lastCode = code;
    return *this;
}

// The bytes are not parsed. ShowFrames among them are not counted, and the last code is forgotten,
// so endsWithEnd() is false afterwards even if they finish with an End. A pending longForm() stays
// pending.
TagList& TagList::rawBytes(std::span<const uint8_t> bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    m_lastCode = -1;
    return *this;
}

TagList& TagList::longForm()
{
    m_longNext = true;
    return *this;
}

TagList& TagList::fileAttributes(uint32_t flags)
{
    BitWriter w;
    w.u32(flags);
    return raw(tag::FileAttributes, w.data());
}

TagList& TagList::setBackgroundColor(Rgba colour)
{
    BitWriter w;
    writeColour(w, colour, false);
    return raw(tag::SetBackgroundColor, w.data());
}

TagList& TagList::showFrame() { return raw(tag::ShowFrame, {}); }
TagList& TagList::end() { return raw(tag::End, {}); }

// The anchor byte is written only when set; without it the body stops after the name.
TagList& TagList::frameLabel(const std::string& name, bool anchor)
{
    BitWriter w;
    w.string(name);
    if (anchor)
        w.u8(1);
    return raw(tag::FrameLabel, w.data());
}

// Both lists share one layout, a count and then frame and name pairs, with the scenes first.
TagList& TagList::sceneAndFrameLabelData(const std::vector<std::pair<uint32_t, std::string>>& scenes,
                                         const std::vector<std::pair<uint32_t, std::string>>& labels)
{
    BitWriter w;
    for (const auto* list : { &scenes, &labels }) {
        w.encodedU32(uint32_t(list->size()));
        for (const auto& [frame, name] : *list) {
            w.encodedU32(frame);
            w.string(name);
        }
    }
    return raw(tag::DefineSceneAndFrameLabelData, w.data());
}

TagList& TagList::defineShape(int version, uint16_t id, const Shape& shape)
{
    static constexpr uint16_t kCodes[] = { tag::DefineShape, tag::DefineShape2, tag::DefineShape3, tag::DefineShape4 };
    // Checked before anything is appended, so a throw leaves the list unchanged.
    if (version < 1 || version > 4)
        throw std::invalid_argument("DefineShape version must be 1 to 4");
    BitWriter w;
    w.u16(id);
    writeRect(w, shape.bounds);
    if (version == 4) {
        writeRect(w, shape.edgeBounds);
        w.u8(shape.flags);
    }
    writeStyles(w, shape, version);
    writeShapeRecords(w, shape);
    return raw(kCodes[version - 1], w.data());
}

// The nested tags become the body of a single DefineSprite tag, so their ShowFrames do not add to
// this list's own count.
TagList& TagList::defineSprite(uint16_t id, const TagList& tags, std::optional<uint16_t> frameCount)
{
    BitWriter w;
    w.u16(id);
    w.u16(frameCount.value_or(tags.showFrames()));
    w.bytes(tags.bytes());
    // An End tag is code 0 with length 0, which is a 16-bit zero. An empty list gets one too.
    if (!tags.endsWithEnd())
        w.u16(0);
    return raw(tag::DefineSprite, w.data());
}

// Version 1 has a fixed layout without flags; later versions start with flags naming the optional
// fields that follow.
TagList& TagList::placeObject(const Placement& p)
{
    BitWriter w;
    if (p.version == 1) {
        // Character and matrix are mandatory in this form, so absent ones are written as 0 and the
        // identity.
        w.u16(p.character.value_or(0));
        w.u16(p.depth);
        writeMatrix(w, p.matrix.value_or(Matrix {}));
        if (p.colorTransform)
            writeColorTransform(w, *p.colorTransform, false);
        return raw(tag::PlaceObject, w.data());
    }
    if (p.version < 2 || p.version > 4)
        throw std::invalid_argument("PlaceObject version must be 1 to 4");
    // A flag must match exactly the fields written below, or the rest of the body is misread.
    // Placing a character with a matrix gives 0x02 | 0x04 = 0x06.
    uint32_t flags = uint32_t(p.move) | uint32_t(p.character.has_value()) << 1 | uint32_t(p.matrix.has_value()) << 2
        | uint32_t(p.colorTransform.has_value()) << 3 | uint32_t(p.ratio.has_value()) << 4
        | uint32_t(p.name.has_value()) << 5 | uint32_t(p.clipDepth.has_value()) << 6;
    flags |= uint32_t(p.clipActions.has_value()) << 7;
    bool extended = p.version >= 3;
    if (extended) {
        // These bits fill the second flag byte, which version 2 does not have; there the fields
        // are ignored. hasImage sets a bit but has no field of its own.
        flags |= uint32_t(p.filters.has_value()) << 8 | uint32_t(p.blendMode.has_value()) << 9 | uint32_t(p.cacheAsBitmap.has_value()) << 10
            | uint32_t(p.className.has_value()) << 11 | uint32_t(p.hasImage) << 12 | uint32_t(p.visible.has_value()) << 13
            | uint32_t(p.opaqueBackground.has_value()) << 14;
    }
    w.u8(flags & 0xff);
    if (extended)
        w.u8(flags >> 8);
    w.u16(p.depth);
    // The class name comes straight after the depth, ahead of fields with lower flag bits, so
    // field order cannot be read off the flag order.
    if (extended && p.className)
        w.string(*p.className);
    if (p.character)
        w.u16(*p.character);
    if (p.matrix)
        writeMatrix(w, *p.matrix);
    if (p.colorTransform)
        writeColorTransform(w, *p.colorTransform, true);
    if (p.ratio)
        w.u16(*p.ratio);
    if (p.name)
        w.string(*p.name);
    if (p.clipDepth)
        w.u16(*p.clipDepth);
    if (extended) {
        if (p.filters)
            writeFilterList(w, *p.filters);
        if (p.blendMode)
            w.u8(*p.blendMode);
        if (p.cacheAsBitmap)
            w.u8(*p.cacheAsBitmap);
        if (p.visible)
            w.u8(*p.visible);
        if (p.opaqueBackground) {
            w.u8(p.opaqueBackground->r);
            w.u8(p.opaqueBackground->g);
            w.u8(p.opaqueBackground->b);
            w.u8(p.opaqueBackground->a);
        }
    }
    if (p.clipActions)
        w.bytes(*p.clipActions);
    // Metadata has no flag bit; it is simply whatever remains at the end of the body.
    if (p.version == 4 && p.metadata)
        w.bytes(*p.metadata);
    static constexpr uint16_t kCodes[] = { tag::PlaceObject2, tag::PlaceObject3, tag::PlaceObject4 };
    return raw(kCodes[p.version - 2], w.data());
}

TagList& TagList::removeObject(uint16_t character, uint16_t depth)
{
    BitWriter w;
    w.u16(character);
    w.u16(depth);
    return raw(tag::RemoveObject, w.data());
}

TagList& TagList::removeObject2(uint16_t depth)
{
    BitWriter w;
    w.u16(depth);
    return raw(tag::RemoveObject2, w.data());
}

TagList& TagList::doTvxReference(const CompiledBlockId& block)
{
    BitWriter w;
    w.u32(kReferenceFormVersion);
    w.bytes(block);
    return raw(tag::DoTVX, w.data());
}

TagList& TagList::doTvxBytes(std::span<const uint8_t> bytes) { return raw(tag::DoTVX, bytes); }

TagList& TagList::doTvx2(uint32_t flags, const std::string& name, std::span<const uint8_t> bytes)
{
    BitWriter w;
    w.u32(flags);
    w.string(name);
    w.bytes(bytes);
    return raw(tag::DoTVX2, w.data());
}

namespace {
// The table shared by symbolClass(), exportAssets() and importAssets2(): a 16-bit count, then id
// and name pairs in the given order, duplicates included.
std::vector<uint8_t> namedIds(const NamedIds& ids)
{
    BitWriter w;
    w.u16(uint32_t(ids.size()));
    for (const auto& [id, name] : ids) {
        w.u16(id);
        w.string(name);
    }
    return w.take();
}
}

TagList& TagList::symbolClass(const NamedIds& symbols) { return raw(tag::SymbolClass, namedIds(symbols)); }
TagList& TagList::exportAssets(const NamedIds& assets) { return raw(tag::ExportAssets, namedIds(assets)); }

TagList& TagList::importAssets2(const std::string& url, const NamedIds& assets)
{
    BitWriter w;
    w.string(url);
    w.u8(1);   // reserved
    w.u8(0);
    w.bytes(namedIds(assets));
    return raw(tag::ImportAssets2, w.data());
}

TagList& TagList::defineBinaryData(uint16_t id, std::span<const uint8_t> data)
{
    BitWriter w;
    w.u16(id);
    w.u32(0);   // reserved
    w.bytes(data);
    return raw(tag::DefineBinaryData, w.data());
}

TagList& TagList::defineScalingGrid(uint16_t id, const Rect& grid)
{
    BitWriter w;
    w.u16(id);
    writeRect(w, grid);
    return raw(tag::DefineScalingGrid, w.data());
}

TagList& TagList::jpegTables(std::span<const uint8_t> tables)
{
    return raw(tag::JPEGTables, tables);
}

TagList& TagList::defineBits(uint16_t id, std::span<const uint8_t> jpeg)
{
    BitWriter w;
    w.u16(id);
    w.bytes(jpeg);
    return raw(tag::DefineBits, w.data());
}

TagList& TagList::defineBitsJpeg2(uint16_t id, std::span<const uint8_t> image)
{
    BitWriter w;
    w.u16(id);
    w.bytes(image);
    return raw(tag::DefineBitsJPEG2, w.data());
}

TagList& TagList::defineBitsJpeg3(uint16_t id, std::span<const uint8_t> image, std::span<const uint8_t> alpha)
{
    BitWriter w;
    w.u16(id);
    // The image size lets a reader find the alpha data behind it. The alpha stream is written even
    // when alpha is empty, unlike in defineBitsJpeg4().
    w.u32(uint32_t(image.size()));
    w.bytes(image);
    w.bytes(zlibBody(alpha));
    return raw(tag::DefineBitsJPEG3, w.data());
}

TagList& TagList::defineBitsJpeg4(uint16_t id, std::span<const uint8_t> image, uint16_t deblocking,
                                  std::span<const uint8_t> alpha)
{
    BitWriter w;
    w.u16(id);
    // The offset counts the deblocking field.
    w.u32(uint32_t(image.size() + 2));
    w.u16(deblocking);
    w.bytes(image);
    if (!alpha.empty())
        w.bytes(zlibBody(alpha));
    return raw(tag::DefineBitsJPEG4, w.data());
}

std::vector<uint8_t> clipActionBlock(const std::vector<ClipAction>& actions, int movieVersion, std::optional<uint32_t> allEvents)
{
    constexpr uint32_t kKeyPress = 0x20000;
    BitWriter w;
    auto flags = [&](uint32_t f) {
        if (movieVersion >= 6)
            w.u32(f);
        else
            w.u16(uint16_t(f));
    };
    uint32_t all = 0;
    for (const ClipAction& a : actions)
        all |= a.flags;
    // The union of the events leads the block: actions with flags 0x1 and 0x4 give 0x5. A given
    // allEvents replaces it, even when it is 0.
    flags(allEvents.value_or(all));
    for (const ClipAction& a : actions) {
        flags(a.flags);
        const bool key = (a.flags & kKeyPress) != 0;
        // The key byte counts towards the length, so five action bytes with a key press give 6.
        w.u32(a.length.value_or(uint32_t(a.actions.size() + (key ? 1 : 0))));
        if (key)
            w.u8(a.keyCode);
        w.bytes(a.actions);
    }
    flags(0);
    return w.data();
}

std::vector<uint8_t> losslessBody(bool withAlpha, const LosslessBitmap& bitmap, std::optional<size_t> streamBytes)
{
    BitWriter w;
    w.u8(bitmap.format);
    w.u16(bitmap.width);
    w.u16(bitmap.height);
    std::vector<uint8_t> unpacked;
    if (bitmap.format <= 3) {
        // The table size is stored less one so that 256 colours fit in a byte, as 255.
        w.u8(uint8_t(bitmap.colours.empty() ? 0 : bitmap.colours.size() - 1));
        for (const Rgba& c : bitmap.colours) {
            // The colour table is not a separate field: it goes at the front of the same zlib
            // stream as the pixel rows.
            unpacked.insert(unpacked.end(), { c.r, c.g, c.b });
            if (withAlpha)
                unpacked.push_back(c.a);
        }
    }
    unpacked.insert(unpacked.end(), bitmap.rows.begin(), bitmap.rows.end());
    std::vector<uint8_t> stream = zlibBody(unpacked);
    // Only ever shortens the stream; a limit at or above its size changes nothing.
    if (streamBytes && *streamBytes < stream.size())
        stream.resize(*streamBytes);
    w.bytes(stream);
    return w.data();
}

TagList& TagList::defineBitsLossless(uint16_t id, bool withAlpha, const LosslessBitmap& bitmap)
{
    BitWriter w;
    w.u16(id);
    w.bytes(losslessBody(withAlpha, bitmap));
    return raw(withAlpha ? tag::DefineBitsLossless2 : tag::DefineBitsLossless, w.data());
}

QvxWriter::QvxWriter(uint8_t version, Rect frame, uint16_t rate) : m_version(version), m_frame(frame), m_rate(rate) { }

// Builds the uncompressed movie. Unlike defineSprite(), it does not append a missing End, so the
// caller has to add one.
std::vector<uint8_t> QvxWriter::movieBytes() const
{
    BitWriter w;
    w.bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("XVQ"), 3));
    w.u8(m_version);
    w.u32(0);   // patched below
    writeRect(w, m_frame);
    w.u16(m_rate);
    w.u16(m_frameCount.value_or(showFrames()));
    w.bytes(bytes());
    std::vector<uint8_t> out = w.take();
    // The length covers the whole movie, these 8 leading bytes included, and is known only now. It
    // is stored low byte first: 300 becomes 2C 01 00 00.
    uint32_t total = uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(total >> (8 * i));
    return out;
}

std::vector<uint8_t> QvxWriter::finish(const ContainerOptions& options) const
{
    std::vector<uint8_t> movie = movieBytes();
    // Overrides only the stated length, not the data, and does so before the body is chosen, so it
    // applies to plain and compressed files alike.
    if (options.totalLength) {
        for (int i = 0; i < 4; ++i)
            movie[4 + i] = uint8_t(*options.totalLength >> (8 * i));
    }
    if (options.body == Body::Plain)
        return movie;
    // The signature, version and length stay uncompressed. The length remains that of the
    // uncompressed movie, not of the file.
    std::span<const uint8_t> rest(movie.data() + 8, movie.size() - 8);
    std::vector<uint8_t> body = options.body == Body::Zlib
        ? zlibBody(rest)
        : lzmaBody(rest, options.lzmaEndMarker, options.lzmaDictionary.value_or(1u << 20));
    std::vector<uint8_t> out(movie.begin(), movie.begin() + 8);
    // The first signature byte tells a reader how the body is packed; a plain movie keeps its X.
    out[0] = options.body == Body::Zlib ? 'C' : 'Z';
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace qvx
