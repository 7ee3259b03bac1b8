// Writing a line's XML: the engine line walked with nested runs placed,
// glyph fonts read from their faces, clusters from the line's own atoms.

#include "text/script/LineDump.h"

#include "player/display/runner/EngineFontName.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/script/EngineLine.h"
#include "text/script/LineNatives.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"

#include <cinttypes>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace coreplayer::textengine {

namespace {

// Counts raw UTF-8 bytes before escaping, so the attribute can be longer: 99 apostrophes become
// 594 bytes of entities.
constexpr size_t kFontNameBytes = 99;
// 10^11 / 2048: v / 2048 = v * 5^11 / 10^11.
constexpr int64_t kFractionScale = 48828125;

const char* flag(bool on) { return on ? "y" : "n"; }

// Codes 1, 2 and 3 give 270, 180 and 90; a code outside that range is written as 0.
int32_t degrees(int32_t code) { return code >= 1 && code <= 3 ? 360 - 90 * code : 0; }

std::string colourText(uint32_t word)
{
    // Ten bytes are needed: the #, eight digits and the terminator. Zero padding keeps the width
    // fixed, so 0xFF00 becomes #0000FF00.
    char text[16];
    std::snprintf(text, sizeof text, "#%08" PRIX32, word);
    return text;
}

// A face's first family name and its style bits, or for an embedded face
// (one whose user data is its font character) the character's.
struct FaceName {
    std::string name;
    bool bold = false;
    bool italic = false;
    bool embedded = false;
};

// User data decides the path: when set it must be an SCharacter, since the static_cast does not
// check, and the face itself is not asked. Otherwise the face's family names are enumerated. A
// null face gives an empty name with every flag false.
FaceName faceNameOf(TextLineObject& line, fontengine::FontFace* face)
{
    if (auto* character = face ? static_cast<SCharacter*>(face->userData()) : nullptr) {
        // Style flags: bold 1, italic 2.
        const auto* definition = dynamic_cast<const MovieCharacter*>(character);
        // The definition's flags win when the character has one; the character's own font record
        // is the fallback.
        const FontDefinition* font = definition ? definition->fontDefinitionIfAny() : nullptr;
        const int32_t flags = font ? font->fontFlags : character->font().fontFlags;
        return FaceName {engineFontName(*character), (flags & 1) != 0, (flags & 2) != 0, true};
    }
    struct Sink : fontengine::FamilyNameSink {
        TextLineObject* line = nullptr;
        FaceName* out = nullptr;
    } sink;
    FaceName result;
    if (!face)
        return result;
    sink.line = &line;
    sink.out = &result;
    // The lambda captures nothing, so the line and the result reach it through the Sink fields,
    // recovered by casting the base pointer back.
    sink.deliver = [](fontengine::FamilyNameSink* base, const char16_t* units, uint32_t count, bool bold,
                      bool italic) -> int32_t {
        auto* s = static_cast<Sink*>(base);
        qorex::String* name = s->line->core()->strings().newStringUTF16(units, int32_t(count));
        // The UTF-8 copy is local to this call, so its bytes are assigned into the result's own
        // string before it goes.
        qorex::StringUtf8Copy utf8(name);
        if (utf8.data())
            s->out->name.assign(utf8.data(), size_t(utf8.length()));
        s->out->bold = bold;
        s->out->italic = italic;
        return 0;
    };
    uint32_t error = 0;
    face->enumerateFamilyNames(&error, &sink);
    // An error drops a name already delivered, while the style bits stored with it stay.
    if (error)
        result.name.clear();
    return result;
}

// Glyphs, graphics and runs are written as the walk reports them, but clusters are held back
// because they belong in an element of their own. The line and the output string are held by
// reference and must outlive the writer.
class DumpWriter final : public EngineLineVisitor {
public:
    DumpWriter(TextLineObject& line, int32_t level, std::string& out) : m_line(line), m_level(level), m_out(out) { }

    // Writes at the current level and then deepens it; close() steps back first, so both tags line
    // up. This takes the name with its attributes, close() the bare name.
    void open(const std::string& element) { line("<" + element + ">"), ++m_level; }
    void close(const char* name) { --m_level, line(std::string("</") + name + ">"); }
    // Leaves the line element open for the caller to close. Callers pass the descent already
    // negated, widened to 64 bits first so that the smallest int32_t does not overflow.
    void lineElement(int64_t ascent, int64_t descent, int32_t rotation)
    {
        open("line ascent='" + fixedText(ascent) + "' descent='" + fixedText(descent) + "' rotation='"
             + std::to_string(degrees(rotation)) + "'");
    }
    // The clusters the walk met, after the elements.
    void clusters()
    {
        open("clusters");
        for (const textlayout::GlyphAtom& a : m_clusters)
            line("<cluster xLeft='" + fixedText(a.left) + "' xCenter='" + fixedText(a.center) + "' xRight='"
                 + fixedText(a.right) + "' cursorOnLeft='" + flag(a.startOffset != 0) + "' cursorOnRight='"
                 + flag(a.endOffset != 0) + "' wordBoundaryOnLeft='" + flag(a.startWord != 0)
                 + "' wordBoundaryOnRight='" + flag(a.endWord != 0) + "'/>");
        close("clusters");
    }

    void glyph(const EngineGlyph& g) override
    {
        // m_face starts null, so m_named tells a null face already looked up from no lookup at
        // all. Only the last face is kept: faces A, B, A cost three lookups.
        if (g.face != m_face || !m_named) {
            m_font = faceNameOf(m_line, g.face);
            m_face = g.face;
            m_named = true;
        }
        const FaceName& font = m_font;
        line(std::string("<glyph isEmbedded='") + flag(font.embedded) + "' fontName='" + fontNameText(font.name) + "' isBold='" + flag(font.bold)
             + "' isItalic='" + flag(font.italic) + "' gid='" + std::to_string(g.glyphId) + "' pointSize='"
             + fixedText(g.size) + "' " + place(g.position) + " rotation='" + std::to_string(degrees(g.rotation))
             + "' color='" + colourText(clientWord(g.clientData, kColorWord)) + "'/>");
    }
    void graphic(int32_t textIndex, EnginePoint position, int32_t rotation) override
    {
        line("<graphic child='" + std::to_string(childIndexOf(textIndex)) + "' " + place(position) + " rotation='"
             + std::to_string(degrees(rotation)) + "'/>");
    }
    // Opens three nested elements that runEnd() closes in reverse; an unpaired call would shift
    // the indentation of everything after it.
    void runBegin(EnginePoint origin, int32_t ascent, int32_t descent, int32_t rotation) override
    {
        open("embeddedRun " + place(origin));
        lineElement(ascent, -int64_t(descent), rotation);
        open("elements");
    }
    void runEnd() override
    {
        close("elements");
        close("line");
        close("embeddedRun");
    }
    // Copies the atom, so the reference need not outlast the call. Atoms reported inside a nested
    // run join the same list.
    void cluster(const textlayout::GlyphAtom& atom) override { m_clusters.push_back(atom); }

private:

    void line(const std::string& text)
    {
        // The level must not be negative: the cast would turn it into a huge count.
        m_out.append(size_t(2 * m_level), ' ');
        m_out += text;
        m_out += '\n';
    }
    // Engine y grows upwards and the XML's downwards, so a y of 2048 is written as -1.00000000000.
    static std::string place(EnginePoint p) { return "x='" + fixedText(p.x) + "' y='" + fixedText(-p.y) + "'"; }
    // The index of the graphic among the line's children, -1 without one.
    int32_t childIndexOf(int32_t textIndex)
    {
        DisplayObject* graphic = textIndex >= 0 ? m_line.graphicAtTextIndex(textIndex) : nullptr;
        if (!graphic)
            return -1;
        // Matches by identity; a graphic that is no longer a child of the line falls through to
        // -1.
        for (int32_t i = 0, n = m_line.get_numChildren(); i < n; ++i)
            if (m_line.getChildAt(i) == graphic)
                return i;
        return -1;
    }

    TextLineObject& m_line;
    int32_t m_level;
    std::string& m_out;
    std::vector<textlayout::GlyphAtom> m_clusters;
    // The name of the last face met: runs of one face read it once.
    fontengine::FontFace* m_face = nullptr;
    FaceName m_font;
    bool m_named = false;
};

} // namespace

std::string fixedText(int64_t v)
{
    // Negating in unsigned arithmetic keeps the smallest int64_t exact. For -3072 the magnitude
    // 3072 gives quotient 1 and remainder 1024, and 1024 * 48828125 = 50000000000, hence
    // -1.50000000000. The largest remainder, 2047, gives 99951171875, which still fits 11 digits.
    const uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    char text[48];
    std::snprintf(text, sizeof text, "%s%" PRIu64 ".%011" PRIu64, v < 0 ? "-" : "", magnitude / 2048,
                  (magnitude % 2048) * uint64_t(kFractionScale));
    return text;
}

std::string fontNameText(std::string_view utf8)
{
    // If a two-byte character fills bytes 98 and 99, byte 99 is a continuation byte, so the cut
    // moves back to 98 and drops the whole character.
    size_t cut = std::min(utf8.size(), kFontNameBytes);
    // Back to the start of a sequence when the cut falls inside one.
    if (cut < utf8.size())
        while (cut > 0 && (uint8_t(utf8[cut]) & 0xC0) == 0x80)
            --cut;
    std::string out;
    // Escaping follows the cut, so an entity is never split. Double quotes pass unchanged because
    // attributes use single quotes.
    for (char c : utf8.substr(0, cut)) {
        if (c == '\'')
            out += "&apos;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

// The walk has to finish before clusters() runs, since it fills the list written there.
// lineElement() opened the line element closed at the end.
void dumpLine(TextLineObject& line, int32_t level, std::string& out)
{
    DumpWriter writer(line, level, out);
    const int32_t rotation = line.lineRotationCode();
    writer.lineElement(line.ascentUnits(), -int64_t(line.descentUnits()), rotation);
    writer.open("elements");
    line.engineLine().walk(rotation, writer);
    writer.close("elements");
    writer.clusters();
    writer.close("line");
}

} // namespace coreplayer::textengine

namespace coreplayer {

qorex::String* TextLineObject::dump()
{
    if (m_validity != LineValidity::Valid)
        return nullptr;
    std::string out = textengine::kXmlDeclaration;
    textengine::dumpLine(*this, 0, out);
    return core()->strings().newStringUTF8(out.data(), int32_t(out.size()));
}

qorex::String* TextBlockObject::dump()
{
    std::string out = textengine::kXmlDeclaration;
    out += "<block>\n";
    // Stops at the first line that is not valid instead of skipping it, so valid lines after it
    // are left out. Without lines the block element is empty.
    for (TextLineObject* line = m_firstLine; line && line->validity() == LineValidity::Valid; line = line->get_nextLine())
        textengine::dumpLine(*line, 1, out);
    out += "</block>\n";
    return core()->strings().newStringUTF8(out.data(), int32_t(out.size()));
}

} // namespace coreplayer
