// What a static text says: its characters recovered from the fonts' code
// tables, and the run information of its glyphs.

#include "player/display/list/SObject.h"

#include "base/vmpi/VMPIAlloc.h"
#include "base/text/charsets/SystemMultiByte.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/runner/EngineFontName.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/text/FontCodeLookup.h"
#include "player/display/list/GlyphSelection.h"
#include "player/display/text/TextRecords.h"

#include <algorithm>
#include <new>

namespace coreplayer {

namespace {

constexpr uint16_t kDefineFontInfo2 = 62;
constexpr int32_t kInfoLanguageByteVersion = 6;
constexpr uint8_t kInfoWideCodes = 0x01, kInfoTwoByteText = 0x20;

// Does nothing for a node that has no player.
void abortContent(const SObject& node)
{
    if (CorePlayer* player = node.player())
        abortContent(*player);
}

// Where a font keeps the code of each glyph.
struct CodeTable {
    // None refuses every glyph, so a text whose font is null or has no usable info record fails as
    // soon as one of its glyphs is asked for. Bytes and Wide index codes directly; Reverse leaves
    // codes null and asks the font instead.
    enum class Kind { None, Bytes, Wide, Reverse } kind = Kind::None;
    const uint8_t* codes = nullptr;
    int64_t length = 0;      // bytes
    bool twoByteText = false;
    MovieCharacter* font = nullptr;
    bool aborted = false;    // the table's offset lies outside the font

    // The code of 'glyph'; false beyond the table.
    bool code(uint32_t glyph, uint32_t& out) const
    {
        // Reverse has no bounds failure: a glyph without a known code comes out as 0xFFFF and
        // still counts as one character.
        switch (kind) {
        case Kind::Bytes:
            if (glyph >= length)
                return false;
            out = codes[glyph];
            return true;
        case Kind::Wide:
            // Both bytes of the code must lie in the table. With a length of 150, glyph 74 needs
            // 150 bytes and passes, while glyph 75 needs 152 and is refused. The widening comes
            // before the multiplication so that a large glyph index cannot wrap past the test.
            if (int64_t(glyph) * 2 + 2 > length)
                return false;
            out = uint32_t(codes[glyph * 2] | codes[glyph * 2 + 1] << 8);
            return true;
        case Kind::Reverse:
            out = font->fontDefinition().glyphToCode(glyph);
            return true;
        default:
            return false;
        }
    }
};

// Picks the table by the font's kind and tag. The result only points into the font's data, so it
// must not outlive the font. Only a bad table offset sets aborted, which getStaticText turns into
// an abort of the content; an absent or short info record just leaves the kind at None.
CodeTable codeTableOf(MovieCharacter* font, int32_t textVersion)
{
    CodeTable t;
    t.font = font;
    if (!font)
        return t;
    FontDefinition& f = font->fontDefinition();
    if (f.defineFont4) {
        t.kind = CodeTable::Kind::Reverse;
        return t;
    }
    if (font->tagCode == kTagDefineFont) {
        // The info record: name, flags, (a language byte), then the codes.
        const DataSpan& info = f.info;
        if (info.empty() || info.length < 1)
            return t;
        // Steps over the length byte and the name. A name of 5 bytes puts the flags at index 6 and
        // the codes at 7, or at 8 when a language byte stands between.
        int64_t at = 1 + int64_t(info.data[0]);
        if (at >= info.length)
            return t;
        const uint8_t flags = info.data[at++];
        if (f.infoTagCode == kDefineFontInfo2 && textVersion >= kInfoLanguageByteVersion)
            ++at;
        t.kind = flags & kInfoWideCodes ? CodeTable::Kind::Wide : CodeTable::Kind::Bytes;
        t.twoByteText = (flags & kInfoTwoByteText) != 0;
        // The skipped language byte can put the position one past the end. The two clamps then
        // give an empty table instead of a negative length.
        t.codes = info.data + std::min<int64_t>(at, info.length);
        t.length = std::max<int64_t>(0, info.length - at);
        return t;
    }
    // An owner that is no ScriptPlayer gives -1, which takes the same abort path as an offset
    // beyond the data.
    const ScriptPlayer* movie = dynamic_cast<const ScriptPlayer*>(font->owner);
    const int32_t offset = movie ? movie->fontCodeTableOffset(*font) : -1;
    if (offset < 0 || offset > font->dataLength) {
        t.aborted = true;
        return t;
    }
    const bool wide = f.fontFlags & FontDefinition::kWideCodes;
    t.kind = wide ? CodeTable::Kind::Wide : CodeTable::Kind::Bytes;
    t.twoByteText = (f.fontFlags & FontDefinition::kShiftJis) != 0;
    t.codes = font->data + offset;
    // The glyph count sets the size, but never more than the data left after the offset: 100 wide
    // glyphs with 150 bytes left give 150, not 200.
    t.length = std::min<int64_t>(int64_t(f.glyphCount) * (wide ? 2 : 1), font->dataLength - offset);
    return t;
}

// The byte string of one record's codes as UTF-16: at most 'glyphs'
// units, ending at a zero unit.
void appendCodePageText(const std::string& bytes, int32_t glyphs, std::u16string& out)
{
    // The converted buffer belongs to this function and is freed below. When the conversion gives
    // none, nothing is appended, and getStaticText notices the shortfall by its count of expected
    // units.
    uint16_t* units = base::multiByteToUtf16(bytes.data(), 0, bytes.size());
    if (!units)
        return;
    for (int32_t i = 0; i < glyphs && units[i]; ++i)
        out.push_back(char16_t(units[i]));
    VMPI_free(units);
}

// The font's name as getTextRunInfo reports it; false when the name is
// shorter than its length byte.
bool fontName(MovieCharacter* font, std::string& out)
{
    out.clear();
    if (!font)
        return true;
    FontDefinition& f = font->fontDefinition();
    if (f.defineFont4) {
        out = engineFontName(*font);
        return true;
    }
    const DataSpan span = font->tagCode == kTagDefineFont ? f.info : f.glyphData;
    // Index of the length byte: the info record starts with it, while the glyph data has two bytes
    // before it.
    const int64_t at = font->tagCode == kTagDefineFont ? 0 : 2;
    if (span.empty() || span.length <= at)
        return span.empty();
    const int64_t length = span.data[at];
    // A name of 5 bytes at index 2 needs a span of at least 8 bytes.
    if (at + 1 + length > span.length)
        return false;
    out.assign(reinterpret_cast<const char*>(span.data + at + 1), size_t(length));
    return true;
}

}

// Inverts the code lookup into a table on the first call, with 0xFFFF for glyphs that have no
// code. Later calls only index that table.
uint16_t FontDefinition::glyphToCode(uint32_t glyph)
{
    if (!glyphCodesBuilt) {
        // Set before the work, so a build that fails is not tried again; with an empty table the
        // size test at the end answers 0xFFFF.
        glyphCodesBuilt = true;
        const uint32_t count = codeLookup ? codeLookup->glyphCount() : 0;
        if (count == 0)
            return 0xFFFF;
        try {
            glyphCodes.assign(count, 0xFFFF);
        } catch (const std::bad_alloc&) {
            return 0xFFFF;
        }
        // Downwards, so that the lowest code of a glyph stays.
        for (int32_t code = 0xFFFF; code >= 0; --code) {
            uint32_t g = 0;
            if (!codeLookup->glyphForCode(uint32_t(code), g))
                return 0xFFFF;
            // Slot 0 keeps 0xFFFF, as a lookup result of 0 is not recorded. If codes 0xA0 and 0x20
            // both give glyph 5, 0xA0 is written first and 0x20 then replaces it.
            if (g != 0 && g < count)
                glyphCodes[g] = uint16_t(code);
        }
    }
    return glyph < glyphCodes.size() ? glyphCodes[glyph] : 0xFFFF;
}

// Works in two passes over the same data: the first validates every record and counts positions,
// the second picks out the characters from begin to end, both included. Positions count glyphs
// and, when a separator is given, the units of each separator put before a new line.
bool SObject::getStaticText(int32_t begin, int32_t end, const char16_t* separator, std::u16string& out, bool& hasBreaks)
{
    out.clear();
    hasBreaks = false;
    if (!showsStaticText())
        return false;
    const std::u16string_view sep = separator ? std::u16string_view(separator) : std::u16string_view();
    struct Record {
        MovieCharacter* font;
        int32_t glyphs;
        bool newLine;
    };
    std::vector<Record> records;
    // The records' fonts, lines and counts.
    int64_t n = 0;
    {
        TextRecordReader reader(*m_character);
        render::MATRIX text;
        if (!reader.begin(text)) {
            abortContent(*this);
            return false;
        }
        TextRun run;
        int32_t previousY = 0;
        for (bool more = true; more;) {
            switch (reader.nextRecord(run)) {
            case TextRecordReader::Next::End:
                more = false;
                continue;
            case TextRecordReader::Next::Truncated:
                return false;
            case TextRecordReader::Next::Record:
                break;
            }
            // The baseline must drop by more than this record's height. With the previous y at 400
            // and a height of 240, y 700 starts a new line and y 640 does not. Without a separator
            // no breaks are noted at all, and hasBreaks speaks for the whole text, not just the
            // range.
            const bool newLine = !records.empty() && separator && previousY + run.height < run.y;
            hasBreaks = hasBreaks || newLine;
            records.push_back({ run.font, run.glyphCount, newLine });
            n += run.glyphCount + (newLine ? int64_t(sep.size()) : 0);
            previousY = run.y;
            uint32_t glyph = 0;
            int32_t advance = 0;
            // Entries are bit-packed, so each has to be read to reach the next record; it also
            // proves the data complete for the second pass.
            for (int32_t i = 0; i < run.glyphCount; ++i)
                if (!reader.nextGlyph(glyph, advance))
                    return false;
            reader.endRecord();
        }
    }
    // The range.
    const int64_t last = n - 1;
    // An end such as INT32_MAX is cut to the last position, and a reversed range becomes the
    // single position at its start: 3 to 1 reads position 3.
    int64_t from = std::min<int64_t>(begin, last), to = std::min<int64_t>(end, last);
    if (to < from)
        to = from;
    // The characters, record by record.
    TextRecordReader reader(*m_character);
    render::MATRIX text;
    // The results of this and the later reads are not tested, because the first pass has already
    // read the same bytes successfully.
    reader.begin(text);
    TextRun run;
    int64_t position = 0, expected = 0;
    const int32_t version = movieVersion();
    for (const Record& record : records) {
        reader.nextRecord(run);
        if (record.newLine) {
            // The first unit's position decides for the separator, which is taken whole or not at
            // all.
            if (position >= from && position <= to) {
                out.append(sep);
                expected += int64_t(sep.size());
            }
            position += int64_t(sep.size());
        }
        const CodeTable table = codeTableOf(record.font, version);
        if (table.aborted) {
            abortContent(*this);
            return false;
        }
        std::string bytes;
        int32_t taken = 0;
        for (int32_t i = 0; i < record.glyphs; ++i, ++position) {
            uint32_t glyph = 0, code = 0;
            int32_t advance = 0;
            reader.nextGlyph(glyph, advance);
            // Tested after nextGlyph, since a glyph outside the range must still be consumed. It
            // also spares such glyphs the table lookup, so a missing code matters only inside the
            // range.
            if (position < from || position > to)
                continue;
            if (!table.code(glyph, code))
                return false;
            ++taken;
            ++expected;
            if (table.kind == CodeTable::Kind::Wide || table.kind == CodeTable::Kind::Reverse) {
                out.push_back(char16_t(code));
            } else if (table.twoByteText && code >= 256) {
                bytes.push_back(char(code >> 8));
                bytes.push_back(char(code & 0xff));
            } else {
                bytes.push_back(char(code));
            }
        }
        reader.endRecord();
        // Byte codes are converted a record at a time, because a character may be spread over
        // several of them.
        if (!bytes.empty())
            appendCodePageText(bytes, taken, out);
    }
    // A range that ends right before a new line takes its separator.
    position = 0;
    for (const Record& record : records) {
        // With records AB and CD and a one-unit separator, the separator is at position 2. The
        // range 0 to 1 missed it above and gets it here; the range 0 to 2 already has it.
        if (record.newLine && position == to + 1) {
            out.append(sep);
            expected += int64_t(sep.size());
        }
        position += record.glyphs + (record.newLine ? int64_t(sep.size()) : 0);
    }
    // A conversion that yields fewer units than glyphs would shift all later indices, so the whole
    // text is given up.
    if (int64_t(out.size()) != expected) {
        out.clear();
        return false;
    }
    return true;
}

// Appends to out without clearing it, which lets TextSnapshot gather the runs of several nodes in
// one vector.
int SObject::getTextRunInfo(int32_t begin, int32_t end, std::vector<GlyphRunInfo>& out)
{
    if (!showsStaticText() || !m_timeline || !m_player)
        return 0;
    class Collect final : public GlyphVisitor {
    public:
        int visit(const GlyphInfo& g) override
        {
            // Answering 1 passes over a glyph outside the range; 0 is the answer for failure.
            if (g.position < begin || g.position > end)
                return 1;
            GlyphRunInfo r;
            if (!fontName(g.font, r.font)) {
                abortContent(*g.node);
                return 0;
            }
            r.color = g.colour & 0xffffff;
            r.indexInRun = g.indexInRun;
            r.height = g.height / 20.0;
            // Takes the height over 1024 scaling out of the matrix: at a height of 240, an entry
            // of 240/1024 becomes 1. Lengths divided by 20 go from twips to pixels.
            const double k = 1024.0 / g.height;
            r.a = render::MATRIX::getA(g.matrix) * k;
            r.b = render::MATRIX::getB(g.matrix) * k;
            r.c = render::MATRIX::getC(g.matrix) * k;
            r.d = render::MATRIX::getD(g.matrix) * k;
            r.tx = g.matrix.tx / 20.0;
            r.ty = g.matrix.ty / 20.0;
            r.selected = g.selected;
            render::SRECT box;
            if (g.font && SObject::glyphBox(*g.font, g.glyph, box)) {
                r.hasCorners = true;
                // The corners run around the box from xmin, ymax, and each is transformed by
                // itself, so a rotated glyph gives a true quadrilateral.
                const render::SPOINT corners[4] = { { box.xmin, box.ymax }, { box.xmax, box.ymax }, { box.xmax, box.ymin }, { box.xmin, box.ymin } };
                for (int i = 0; i < 4; ++i) {
                    render::SPOINT p;
                    render::MATRIX::transformPoint(g.matrix, corners[i], p);
                    r.corners[i * 2] = p.x / 20.0;
                    r.corners[i * 2 + 1] = p.y / 20.0;
                }
            }
            out->push_back(std::move(r));
            return 1;
        }
        // A local class cannot use the parameters of the function around it, so they are copied
        // into these members before the walk.
        int32_t begin = 0, end = 0;
        std::vector<GlyphRunInfo>* out = nullptr;
    } collect;
    collect.begin = begin;
    collect.end = end;
    collect.out = &out;
    return walkGlyphs(nullptr, collect);
}

} // namespace coreplayer
