// The font tags: DefineFont, DefineFont2/3 with their layout block,
// DefineFontInfo(2), DefineFont4, DefineFontAlignZones and CSMTextSettings.
// Fonts enter the movie's font tables under their name and style; glyph
// outlines stay in the movie buffer until text draws them.

#include "player/display/runner/ScriptThread.h"

#include "player/display/character/KindRules.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TerminatedText.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/runner/TimelineVersionRules.h"

#include <cstring>
#include <string>

namespace coreplayer {

namespace {

constexpr int32_t kDefineFontInfo = 13;
constexpr int32_t kDefineFontInfo2 = 62;
// DefineFontInfo flags and the style bits they become.
constexpr uint8_t kInfoSmallText = 0x20, kInfoItalic = 0x04, kInfoBold = 0x02, kInfoLanguageFlag = 0x40;
constexpr uint8_t kStyleMask = 0x43;
constexpr uint8_t kFont4HasData = 0x04;

// The sum is made in 64 bits, so a large byte count cannot wrap round and appear to fit.
bool fits(const StreamParser& parser, int64_t bytes) { return int64_t(parser.position()) + bytes <= parser.end(); }

// The tag and the font key place their bits differently, so they cannot be copied over: flags 0x06
// (italic and bold) become style 3, and flags 0x22 (small text and bold) become 0x41.
uint8_t infoStyle(uint8_t flags)
{
    return uint8_t((flags & kInfoSmallText ? 0x40 : 0) | (flags & kInfoItalic ? 0x02 : 0) | (flags & kInfoBold ? 0x01 : 0));
}

MovieCharacter* existingFont(ScriptThread& timeline, uint16_t id)
{
    auto* c = dynamic_cast<MovieCharacter*>(timeline.findCharacter(id));
    return c && c->kind == kCharFont ? c : nullptr;
}

}

void ScriptThread::defineFont()
{
    MovieCharacter* c = createCharacter(m_parser.getWord(), kCharFont);
    if (!c)
        return;
    FontDefinition& font = c->fontDefinition();
    const DataSpan glyphs = restOfTag();
    font.glyphData = glyphs;
    // The first offset tells the size of the offset table.
    uint32_t count = 0;
    // Entries are two bytes wide and the first glyph follows the table, so a first offset of 20
    // means 10 glyphs. With fewer than two bytes the font has no glyphs.
    if (glyphs.length >= 2)
        count = uint32_t(glyphs.data[0] | glyphs.data[1] << 8) / 2;
    // glyphCount and the character's data are set only after this check, so a refused table leaves
    // them unfilled.
    if (!m_parser.checkOffsetTable(count, 0)) {
        abortContent();
        return;
    }
    font.glyphCount = uint16_t(count);
    c->data = glyphs.data;
    c->dataLength = glyphs.length;
    c->position = m_fileOffsetBase + m_parser.position();
}

// Reads the name at the parser's position and enters the font under it; false means the content
// was aborted. On success the parser stands just past the fields read, which is where defineFont2
// expects the glyph count.
bool ScriptThread::registerFontName(MovieCharacter& font, int32_t code)
{
    FontDefinition& definition = font.fontDefinition();
    if (!fits(m_parser, 1)) {
        abortContent();
        return false;
    }
    const uint8_t length = m_parser.getByte();
    if (!fits(m_parser, length)) {
        abortContent();
        return false;
    }
    const char* bytes = reinterpret_cast<const char*>(m_parser.data() + m_parser.position());
    // A name may carry its terminating NUL inside its length.
    const std::string name(bytes, strnlen(bytes, length));
    // Moves by the stored length, not by the shortened name, so that the following fields stay
    // aligned.
    m_parser.setPosition(m_parser.position() + length);
    // Font definitions take their style from the font flags; the two info tags replace it with the
    // style in their own flag byte.
    uint8_t style = uint8_t(definition.fontFlags & kStyleMask);
    if (code == kDefineFontInfo || code == kDefineFontInfo2) {
        const uint8_t flags = m_parser.getByte();
        style = infoStyle(flags);
        // Only DefineFontInfo2 stores a language byte; for the older tag the language follows from
        // flag 0x40, 2 when set and 1 otherwise.
        if (code == kDefineFontInfo2)
            definition.language = m_parser.getByte();
        else
            definition.language = flags & kInfoLanguageFlag ? 2 : 1;
    }
    m_movie->dictionary().registerFont(CharacterDictionary::FontTable::Fonts, CharacterDictionary::fontKey(style, name), &font);
    return true;
}

void ScriptThread::defineFont2(int32_t code)
{
    MovieCharacter* c = createCharacter(m_parser.getWord(), kCharFont);
    if (!c)
        return;
    FontDefinition& font = c->fontDefinition();
    // Taken before the flags are read, so glyphData starts at the flag byte, while c->data further
    // down starts at the offset table.
    font.glyphData = restOfTag();
    if (!fits(m_parser, 2)) {
        abortContent();
        return;
    }
    // The flags and language; some versions take the language from the flags.
    font.fontFlags = m_parser.getByte();
    font.language = m_parser.getByte();
    // Where the version rule applies, the stored language byte is dropped in favour of the
    // Shift-JIS flag; elsewhere a stored zero counts as 1.
    if (versions::fontLanguageFromFlags(movieVersion()))
        font.language = font.fontFlags & FontDefinition::kShiftJis ? 2 : 1;
    else if (font.language == 0)
        font.language = 1;
    const int32_t nameAt = m_parser.position();
    if (!registerFontName(*c, code) || closing())
        return;
    font.glyphCount = m_parser.getWord();
    // Counted from the name's length byte: a 5-byte name gives 1 + 5 + 2 = 8.
    font.offsetTableDistance = m_parser.position() - nameAt;
    // The offset table must fit the tag.
    if (!m_parser.checkOffsetTable(font.glyphCount, font.fontFlags & FontDefinition::kWideOffsets)) {
        abortContent();
        return;
    }
    // The glyph data is the rest of the tag.
    const int32_t table = m_parser.position();
    // The data has to begin at the offset table, because fontCodeTableOffset indexes its entries
    // from there.
    const DataSpan span = restOfTag();
    c->data = span.data;
    c->dataLength = span.length;
    c->position = m_fileOffsetBase + table;
    // With a layout: the glyph bounds (past the codes, metrics and advances) and the kerning pairs.
    if (!(font.fontFlags & FontDefinition::kHasLayout))
        return;
    if (span.length >= m_movie->dataLength()) {
        abortContent();
        return;
    }
    const int32_t codeTable = m_movie->fontCodeTableOffset(*c);
    if (codeTable < 0 || codeTable > span.length) {
        abortContent();
        return;
    }
    const bool wideCodes = font.fontFlags & FontDefinition::kWideCodes;
    // Steps over the codes, three metric words and one advance word per glyph: 100 glyphs with
    // wide codes give 200 + 6 + 200 = 406 bytes.
    const int64_t skip = int64_t(font.glyphCount) * (wideCodes ? 2 : 1) + 6 + 2 * int64_t(font.glyphCount);
    m_parser.setPosition(int32_t(table + codeTable + skip));
    // The loop also stops at the tag's end, so glyphBounds may hold fewer entries than glyphCount.
    for (uint32_t i = 0; i < font.glyphCount && m_parser.position() < m_parser.end(); ++i) {
        render::SRECT bounds;
        m_parser.getRect(bounds);
        font.glyphBounds.push_back(bounds);
    }
    // A tag that ends before the kerning count is accepted as a font without kerning.
    if (!fits(m_parser, 2))
        return;
    const uint16_t kernings = m_parser.getWord();
    const int32_t record = wideCodes ? 6 : 4;
    for (uint32_t i = 0; i < kernings && fits(m_parser, record); ++i) {
        const uint32_t first = wideCodes ? m_parser.getWord() : m_parser.getByte();
        const uint32_t second = wideCodes ? m_parser.getWord() : m_parser.getByte();
        // The pair is packed into one key: codes 65 and 86 give 0x00410056. The adjustment is
        // signed, and a repeated pair keeps the last value.
        font.kerning[first << 16 | second] = int16_t(m_parser.getWord());
    }
}

void ScriptThread::defineFontInfo(int32_t code)
{
    MovieCharacter* c = existingFont(*this, m_parser.getWord());
    if (!c)
        return;
    FontDefinition& font = c->fontDefinition();
    // The first info tag keeps its span and code, but a later one still registers the font under
    // the name and style it carries.
    if (font.info.empty()) {
        font.info = restOfTag();
        font.infoTagCode = uint16_t(code);
    }
    registerFontName(*c, code);
}

void ScriptThread::defineFont4()
{
    MovieCharacter* c = createCharacter(m_parser.getWord(), kCharFont);
    if (!c)
        return;
    FontDefinition& font = c->fontDefinition();
    font.defineFont4 = true;
    font.fontFlags = m_parser.getByte();
    const char* name = readTerminatedText(m_parser);
    font.font4Name = name ? name : "";
    // Font4 fonts have a table of their own, so one may share its name and style with a font in
    // the Fonts table.
    m_movie->dictionary().registerFont(CharacterDictionary::FontTable::Font4,
        CharacterDictionary::fontKey(uint8_t(font.fontFlags & 3), font.font4Name), c);
    if (m_parser.position() > m_parser.end() || m_parser.underrun()) {
        abortContent();
        return;
    }
    if (font.fontFlags & kFont4HasData)
        keepRestOfTag(*c);
    // Asked for last, when the name, flags and data it may need are in place.
    font.textEngineFont = seams().textEngineFont(*m_movie, *c);
}

void ScriptThread::defineFontAlignZones()
{
    MovieCharacter* c = existingFont(*this, m_parser.getWord());
    if (!c)
        return;
    FontDefinition& font = c->fontDefinition();
    // The hint is the top two bits, so 0x80 gives 2. It is updated even by a repeated tag, whose
    // zones are then ignored.
    font.csmHint = uint8_t(m_parser.getByte() >> 6);
    if (font.zones || !font.glyphCount)
        return;
    const int32_t codeTable = m_movie->fontCodeTableOffset(*c);
    const bool wideCodes = font.fontFlags & FontDefinition::kWideCodes;
    const int64_t codesEnd = int64_t(codeTable) + int64_t(font.glyphCount) * (wideCodes ? 2 : 1);
    auto zones = std::make_unique<std::unordered_map<uint32_t, FontDefinition::Zones>>();
    // The whole code table must lie inside the font's data, since the loop reads a code for each
    // glyph.
    bool ok = codeTable >= 0 && codesEnd <= c->dataLength;
    for (uint32_t glyph = 0; ok && glyph < font.glyphCount; ++glyph) {
        const uint8_t* code = c->data + codeTable + glyph * (wideCodes ? 2 : 1);
        // Zones are keyed by character code, not glyph index; if two glyphs share a code, the
        // later record stays.
        const uint32_t key = wideCodes ? uint32_t(code[0] | code[1] << 8) : code[0];
        if (!fits(m_parser, 1)) {
            ok = false;
            break;
        }
        const uint8_t n = m_parser.getByte();
        FontDefinition::Zones record;
        // Each record needs n four-byte values and the mask byte, so n = 2 takes 9 bytes.
        if (!fits(m_parser, int64_t(n) * 4 + 1)) {
            ok = false;
            break;
        }
        // Only the first two values are kept: n = 3 skips 4 more bytes, while n = 0 or 1 leaves
        // both fields at their defaults.
        if (n > 1) {
            record.first = m_parser.getDWord();
            record.second = m_parser.getDWord();
            m_parser.setPosition(m_parser.position() + (n - 2) * 4);
        } else {
            m_parser.setPosition(m_parser.position() + n * 4);
        }
        record.mask = m_parser.getByte();
        (*zones)[key] = record;
    }
    // A failure takes away the font's data and glyph count, so later readers find a font without
    // glyphs.
    if (!ok) {
        c->data = nullptr;
        c->dataLength = 0;
        font.glyphCount = 0;
        abortContent();
        return;
    }
    // The map is handed over only when complete, so a font never holds part of its zones.
    font.zones = std::move(zones);
}

void ScriptThread::csmTextSettings()
{
    auto* c = dynamic_cast<MovieCharacter*>(findCharacter(m_parser.getWord()));
    if (c && kinds::takesTextSettings(c->kind))
        c->csmSettings = restOfTag();
}

// ---- The movie's side ----

int32_t ScriptPlayer::fontCodeTableOffset(const MovieCharacter& font)
{
    const FontDefinition* definition = font.fontDefinitionIfAny();
    if (!definition || !font.data)
        return -1;
    const bool wide = definition->fontFlags & FontDefinition::kWideOffsets;
    // The code table's offset sits in one extra entry after the glyph offsets: with 10 glyphs and
    // two-byte entries it is at byte 20, so at least 22 bytes are needed.
    const int64_t entry = int64_t(definition->glyphCount) * (wide ? 4 : 2);
    if (entry + (wide ? 4 : 2) > font.dataLength)
        return -1;
    const uint8_t* p = font.data + entry;
    const uint32_t offset = wide ? uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24) : uint32_t(p[0] | p[1] << 8);
    // An offset too large for int32_t also becomes -1, so callers need only test for a negative
    // result.
    return offset > 0x7fffffffu ? -1 : int32_t(offset);
}

} // namespace coreplayer
