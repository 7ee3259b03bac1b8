/*
 * Shapes a text with one face and prints its glyphs on one line, or prints the face's family names
 * as UTF-8. parseShapeRequest fills a ShapeRequest whose explicitFeatures flag picks the path in
 * runShape: the named features applied directly, or shapeScriptRuns over the same buffer. The two
 * paths leave metrics in different units, so the flag is consulted again when printing. Cluster
 * numbers come from glyphClusters and count code points, because decodeUtf32 moves its cursor by
 * one per code point.
 */
#include "tools/fontprobe/ShapeProbe.h"

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/justify/LineJustifier.h"
#include "text/engine/layout/opentype/FaceLayout.h"

#include <cstdio>
#include <string>
#include <vector>

namespace fontprobe {

namespace {

// Short tags are padded with spaces and the first character ends up in the top byte: abc becomes
// 0x61626320. Empty text is no tag.
bool parseTag(const std::string& text, uint32_t* tag)
{
    if (text.empty() || text.size() > 4)
        return false;
    std::string padded = text;
    padded.resize(4, ' ');
    *tag = 0;
    for (char ch : padded) {
        if (uint8_t(ch) < 0x20 || uint8_t(ch) > 0x7E)
            return false;
        *tag = *tag << 8 | uint8_t(ch);
    }
    return true;
}

// UTF-8 to code points; false on malformed input.
bool decodeUtf8(const std::string& in, std::u32string* out)
{
    for (size_t i = 0; i < in.size();) {
        const uint8_t b = uint8_t(in[i]);
        // The lead byte's top bits give the sequence length; a continuation byte in lead position
        // gives 0 and fails. The size test then keeps the loop below from reading past the end.
        const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (!length || i + length > in.size())
            return false;
        // The mask drops the length bits. For C3 A9 the length is 2, C3 & 1F is 3, and 3 << 6 | 29
        // gives E9.
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const uint8_t next = uint8_t(in[i + k]);
            if ((next >> 6) != 2)
                return false;
            c = c << 6 | (next & 0x3F);
        }
        out->push_back(c);
        i += length;
    }
    return true;
}

// Reader that appendText calls for the text: it hands out one code point and moves the cursor on,
// or answers -1 at the end.
int32_t decodeUtf32(const void* text, int32_t* cursor, int32_t end)
{
    if (*cursor >= end)
        return -1;
    return int32_t(static_cast<const char32_t*>(text)[(*cursor)++]);
}

// The shaping driver over the whole buffer in one face: the text itemized
// into script runs, each shaped by its script's shaper with its default
// features (ligature flags 3 and kerning at every position), at the face's
// units per em so that a pixel is a font unit.
uint32_t shapeScriptRuns(fontengine::FontFace* face, textlayout::GlyphBuffer* buffer)
{
    using namespace textlayout;
    // Fixed11 carries 11 fraction bits, so 1000 units per em become 2048000. runShape divides by
    // 2048 to get back to font units.
    const Fixed11 size = Fixed11(fontengine::FontFace::unitsPerEm(face) << 11);
    const fontengine::LocaleEntry* locale = fontengine::LocaleTable::fromString("", 0);
    for (int32_t i = 0; i < buffer->count(); ++i) {
        buffer->setFace(i, face);
        buffer->setSize(i, size);
        buffer->setLocale(i, locale);
    }
    buffer->itemize(0, buffer->count());
    for (int32_t p = 1; p < buffer->count(); ++p) {
        buffer->setPositionFlag(p, PositionFlag::Kerning, kKerningOn);
        buffer->setPositionFlag(p, PositionFlag::Ligatures, 3);
    }
    uint32_t error = 0;
    // Needed only for the break classes, so it is destroyed before shaping starts. If it cannot be
    // created, its error is returned and the buffer stays unshaped.
    LineJustifier* justifier = LineJustifier::createSpace(fontengine::systemHeapContext(), &error, "", 0);
    if (!justifier)
        return error;
    buffer->assignBreakClasses(0, buffer->count(), justifier);
    LineJustifier::destroy(justifier);
    buffer->shape(0, buffer->count(), nullptr, 0);
    return buffer->error();
}

} // namespace

bool parseShapeRequest(const qorex::tools::ToolOptions& options, ShapeRequest& request, int& status)
{
    const std::string text = options.value("shape").value_or("");
    if (!decodeUtf8(text, &request.text)) {
        status = options.badValue("shape", text, "UTF-8 text");
        return false;
    }
    const std::string features = options.value("features").value_or("");
    // A comma at the very end puts start at the size and ends the loop, whereas an empty item
    // between two commas reaches parseTag and is refused.
    for (size_t start = 0; start < features.size();) {
        size_t comma = features.find(',', start);
        if (comma == std::string::npos)
            comma = features.size();
        std::string item = features.substr(start, comma - start);
        start = comma + 1;
        bool on = true;
        if (!item.empty() && (item[0] == '+' || item[0] == '-')) {
            on = item[0] == '+';
            item.erase(0, 1);
        }
        uint32_t tag;
        if (!parseTag(item, &tag)) {
            status = options.badValue("features", features, "feature tags, each +tag or -tag, joined by commas");
            return false;
        }
        // A -tag is checked but not stored: +liga,-kern leaves only liga in the list.
        if (on)
            request.features.push_back(tag);
    }
    const std::string script = options.value("script").value_or("DFLT");
    const std::string language = options.value("lang").value_or("dflt");
    if (!parseTag(script, &request.script)) {
        status = options.badValue("script", script, "an OpenType script tag");
        return false;
    }
    if (!parseTag(language, &request.language)) {
        status = options.badValue("lang", language, "an OpenType language system tag");
        return false;
    }
    const std::string direction = options.value("direction").value_or("ltr");
    if (direction != "ltr" && direction != "rtl") {
        status = options.badValue("direction", direction, "ltr or rtl");
        return false;
    }
    request.rightToLeft = direction == "rtl";
    // Being given is what counts, not the content: --features -kern sets the flag with an empty
    // list, so runShape takes the explicit path with no feature named.
    request.explicitFeatures = options.has("features") || options.has("script") || options.has("lang");
    return true;
}

std::vector<uint32_t> glyphClusters(const textlayout::GlyphBuffer& buffer)
{
    std::vector<uint32_t> clusters;
    uint32_t cluster = 0;
    for (int32_t i = 0; i < buffer.count(); ++i) {
        const uint32_t word0 = buffer.positionWord0(i);
        // An offset of 0 is ambiguous: it may be the first character or a position without text,
        // and kClusterStart settles which. Offsets 3 and then 0 without the flag give clusters 3
        // and 3; with the flag they give 3 and 0.
        if ((word0 & textlayout::kClusterStart) || textlayout::GlyphBuffer::textOffset(word0))
            cluster = textlayout::GlyphBuffer::textOffset(word0);
        clusters.push_back(cluster);
    }
    return clusters;
}

uint32_t runShape(fontengine::FontFace* face, const ShapeRequest& request)
{
    using namespace textlayout;
    uint32_t error = 0;
    GlyphBuffer* buffer = GlyphBuffer::create(fontengine::systemHeapContext(), &error, request.rightToLeft ? 1 : 0);
    if (!buffer)
        return error;
    buffer->appendText(request.text.data(), 0, int32_t(request.text.size()), decodeUtf32, 0);
    // An append error skips both shaping paths and the printing, but still reaches the destroy
    // below.
    error = buffer->error();
    if (!error && request.explicitFeatures)
        error = opentype::applyFeaturesToCharacters(face, buffer, request.script, request.language,
                                                    request.features.data(), int32_t(request.features.size()),
                                                    request.rightToLeft);
    else if (!error)
        error = shapeScriptRuns(face, buffer);
    // The driver's metrics are Fixed11 pixels at one pixel per font unit.
    const int32_t scale = request.explicitFeatures ? 1 : 2048;
    if (!error) {
        std::vector<std::string> items;
        const std::vector<uint32_t> clusters = glyphClusters(*buffer);
        for (int32_t i = 0; i < buffer->count(); ++i) {
            // Code 36 in cluster 0 with an advance of 550 prints as 36=0+550. On the driver path
            // that advance is stored as 1126400 and divided by 2048.
            const GlyphFormat& f = buffer->format(i);
            std::string item = std::to_string(buffer->code(i)) + "=" + std::to_string(clusters[size_t(i)]);
            if (f.xPlacement || f.yPlacement)
                item += "@" + std::to_string(f.xPlacement / scale) + "," + std::to_string(f.yPlacement / scale);
            item += "+" + std::to_string(buffer->advance(i) / scale);
            if (f.yAdvance)
                item += "," + std::to_string(f.yAdvance / scale);
            items.push_back(item);
        }
        std::string line = "[";
        for (size_t k = 0; k < items.size(); ++k) {
            if (k)
                line += "|";
            // Only the explicit path is turned round for right-to-left text: with three items, k =
            // 0 takes index 2. The driver path keeps buffer order.
            line += items[request.rightToLeft && request.explicitFeatures ? items.size() - 1 - k : k];
        }
        std::printf("%s]\n", line.c_str());
    }
    GlyphBuffer::destroy(buffer);
    return error;
}

uint32_t printFamilyNames(fontengine::FontFace* face)
{
    // The sink is a local object, and its callback needs no state: each call converts one UTF-16
    // name and prints it.
    struct Printer : fontengine::FamilyNameSink {
        static int32_t print(FamilyNameSink*, const char16_t* units, uint32_t count, bool, bool)
        {
            std::string utf8;
            for (uint32_t i = 0; i < count; ++i) {
                char32_t c = units[i];
                // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 +
                // 0xF400 + 0x200 = 0x1F600. The i + 1 < count test keeps the look-ahead inside the
                // name.
                if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
                    c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
                // The reverse of decodeUtf8, six bits to each continuation byte: 20AC takes the
                // three-byte branch and becomes E2 82 AC.
                if (c < 0x80) {
                    utf8 += char(c);
                } else if (c < 0x800) {
                    utf8 += char(0xC0 | c >> 6);
                    utf8 += char(0x80 | (c & 0x3F));
                } else if (c < 0x10000) {
                    utf8 += char(0xE0 | c >> 12);
                    utf8 += char(0x80 | (c >> 6 & 0x3F));
                    utf8 += char(0x80 | (c & 0x3F));
                } else {
                    utf8 += char(0xF0 | c >> 18);
                    utf8 += char(0x80 | (c >> 12 & 0x3F));
                    utf8 += char(0x80 | (c >> 6 & 0x3F));
                    utf8 += char(0x80 | (c & 0x3F));
                }
            }
            std::printf("%s\n", utf8.c_str());
            return 1;
        }
    } printer;
    // Has to be set before the enumeration, which reaches print through this pointer.
    printer.deliver = Printer::print;
    uint32_t error = 0;
    face->enumerateFamilyNames(&error, &printer);
    return error;
}

} // namespace fontprobe
