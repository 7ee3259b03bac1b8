// A field's content out again: htmlText, the HTML of a range, and plain
// text in the movie's 8-bit encoding.

#include "text/classic/engine/RichEdit.h"

#include "base/text/strings/CStringUtils.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "legacy/formats/XMLReferences.h"
#include "legacy/formats/XMLTokenizer.h"
#include "text/classic/fonts/FieldVersions.h"
#include "vm/core/numbers/NumberFormatting.h"

#include <algorithm>

namespace coreplayer::text {

using legacy::kXMLEntities;
using legacy::XMLEntity;

namespace {

// Turns a range of a field's stored units back into markup or plain text. The exporter walks the
// lines and hands each unit to a writer that carries the open paragraph, the current run and the
// stack of open FONT tags from one call to the next. Tags are therefore written only where a
// format changes, and the writer has to be finished after the last unit to close what is still
// open. The plain text path shares the unit encoder but skips the writer. Which path a field's
// htmlText takes depends on its style sheet and its HTML flag.
constexpr const char* kExportAlignNames[] = { "LEFT", "RIGHT", "CENTER", "JUSTIFY" };

// One unit (or a surrogate pair, both consumed) in the movie's encoding.
void appendUnit(std::string& out, const ELine& l, int32_t& i, int32_t lineEnd, int32_t version)
{
    // Without Unicode text a unit holds one or two bytes of the movie's own encoding, the lead
    // byte on top: 0x8140 goes out as 0x81, 0x40.
    const uint16_t c = l.at(i).code;
    if (!versions::usesUnicodeText(version)) {
        if (c >= 256)
            out += char(c >> 8);
        out += char(c & 0xFF);
        return;
    }
    if (c < 0x80) {
        out += char(c);
        return;
    }
    char bytes[4];
    // The look-ahead stops at lineEnd, so a range that ends between two surrogates passes 0
    // instead of reading a unit outside it.
    const uint16_t next = i + 1 < lineEnd ? l.at(i + 1).code : 0;
    const size_t n = base::encodeUTF8CodePoint(c, next, bytes, bytes + sizeof bytes);
    out.append(bytes, n);
    if (n == 4)
        ++i;
}

// NAME="value", a quote or a tag start in the value written as its entity
// so that the element survives re-import.
void appendAttribute(std::string& out, const char* name, const std::string& value)
{
    out += ' ';
    out += name;
    out += "=\"";
    for (char c : value) {
        if (c == '"')
            out += "&quot;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    out += '"';
}

class HtmlWriter {
public:
    // What a run's opening writes: everything; FONT only; FONT, the link
    // and the image markup.
    enum class RunPart { Whole, FontOnly, Image };

    HtmlWriter(RichEdit& field, std::string& out) : m_field(field), m_out(out), m_version(field.getMovieVersion()) { }

    void character(const ELine& l, int32_t& i, int32_t lineEnd)
    {
        const EChar& c = l.at(i);
        const ECharFormat& format = *m_field.charFormatAt(c.charFormatIndex);
        // A paragraph opens with its first unit, so one that consists of a break alone still gets
        // its pair of tags.
        if (!m_paragraphOpen)
            openParagraph(*m_field.paraFormatAt(c.paraFormatIndex));
        const bool lineBreak = isParagraphBreak(c.code);
        // A paragraph's break takes the format of its last run on re-import
        // (a bullet's, the format around the LI), so a format of its own is
        // written only for an empty P paragraph, and then only as FONT.
        if (lineBreak && (m_run || m_bullet)) {
            closeParagraph();
            return;
        }
        // An image's placeholder: its IMG markup stands for it (written, the
        // space would come back beside a new placeholder on re-import), and
        // style tags would come after the markup, so they are not written.
        const bool image = c.code == 32 && !format.imageMarkup.empty();
        // m_runIndex counts only while m_run is set; after a paragraph change the run is opened
        // again even when the index is the same.
        if (!m_run || c.charFormatIndex != m_runIndex)
            openRun(format, c.charFormatIndex, lineBreak ? RunPart::FontOnly : image ? RunPart::Image : RunPart::Whole);
        if (lineBreak) {
            closeParagraph();
            return;
        }
        if (image)
            return;
        for (const XMLEntity& e : kXMLEntities)
            if (e.character < 0x80 && c.code == e.character) {
                m_out += '&';
                m_out += e.name;
                m_out += ';';
                return;
            }
        // May advance i past a second surrogate, which is why the caller's loop index comes in by
        // reference.
        appendUnit(m_out, l, i, lineEnd, m_version);
    }

    void finish()
    {
        // A range that stops short of a paragraph's break leaves the paragraph open, and
        // TEXTFORMAT stays open after every paragraph it was written for.
        if (m_paragraphOpen)
            closeParagraph();
        if (m_textFormatOpen)
            m_out += "</TEXTFORMAT>";
    }

private:
    void openParagraph(const EParaFormat& p)
    {
        const bool v6 = versions::usesUnicodeText(m_version);
        if (v6) {
            // The previous paragraph's TEXTFORMAT ends here and not in closeParagraph, so it
            // encloses the whole P or LI.
            if (m_textFormatOpen)
                m_out += "</TEXTFORMAT>";
            m_textFormatOpen = false;
            if (!p.isEmpty()) {
                m_out += "<TEXTFORMAT";
                const std::pair<const char*, int32_t> kValues[] = { { "LEFTMARGIN", p.leftMargin },
                    { "RIGHTMARGIN", p.rightMargin }, { "INDENT", p.indent }, { "LEADING", p.leading },
                    { "BLOCKINDENT", p.blockIndent } };
                // Stored in twentieths of a point and written in whole points: 720 becomes "36".
                // Zero values are left out.
                for (const auto& [name, value] : kValues)
                    if (value)
                        appendAttribute(m_out, name, std::to_string(value / 20));
                if (!p.tabStops.empty()) {
                    std::string stops;
                    p.tabStopsToString(stops);
                    appendAttribute(m_out, "TABSTOPS", stops);
                }
                m_out += '>';
                m_textFormatOpen = true;
            }
        }
        m_bullet = v6 && p.bullet;
        if (m_bullet) {
            m_out += "<LI>";
        } else {
            m_out += "<P";
            appendAttribute(m_out, "ALIGN", p.align >= 0 && p.align <= 3 ? kExportAlignNames[p.align] : "");
            m_out += '>';
        }
        m_paragraphOpen = true;
        // With no previous run, the first run of the paragraph writes its full set of FONT
        // attributes; closeParagraph has emptied the stack they would otherwise build on.
        m_run = nullptr;
    }

    void closeParagraph()
    {
        // The run's style and link tags lie inside the FONT tags, so they are closed first.
        if (m_run)
            closeRun(*m_run);
        m_run = nullptr;
        for (size_t n = m_fonts.size(); n > 0; --n)
            m_out += "</FONT>";
        m_fonts.clear();
        m_out += m_bullet ? "</LI>" : "</P>";
        m_paragraphOpen = false;
    }

    bool sameFace(const ECharFormat& a, const ECharFormat& b) const
    {
        return ::base::equalsNoCaseASCII(a.font().nameFor(m_version), b.font().nameFor(m_version));
    }
    bool sameFont(const ECharFormat& a, const ECharFormat& b) const
    {
        // The numbers first: deep stacks are searched for every run.
        return a.size == b.size && a.color == b.color && a.letterSpacing == b.letterSpacing
            && (a.flags & ECharFormat::kKerning) == (b.flags & ECharFormat::kKerning) && sameFace(a, b);
    }

    void openRun(const ECharFormat& f, uint16_t index, RunPart part)
    {
        const ECharFormat* previous = m_run;
        // Has to come before any FONT tag is written or closed, and before m_runFlags and
        // m_runLink are overwritten, since closeRun reads those.
        if (previous)
            closeRun(*previous);
        const bool all = !previous;
        const bool face = all || !sameFace(f, *previous);
        const bool size = all || f.size != previous->size;
        const bool colour = all || f.color != previous->color;
        const bool spacing = all || f.letterSpacing != previous->letterSpacing;
        const bool kerning = all || (f.flags & ECharFormat::kKerning) != (previous->flags & ECharFormat::kKerning);
        // The FONT stack: a format found in it closes back to it.
        size_t found = m_fonts.size();
        // Searched from the innermost tag outwards, so the nearest equal format wins and the
        // fewest tags are closed.
        for (size_t k = m_fonts.size(); k-- > 0;)
            if (sameFont(*m_fonts[k], f)) {
                found = k;
                break;
            }
        if (found < m_fonts.size()) {
            const size_t n = m_fonts.size();
            // With four tags open and the match at index 0, 4 - 1 - 0 = 3 are closed; a match on
            // top closes none.
            size_t close = n - 1 - found;
            if (!versions::appliesVersion8Rules(m_version)) {
                // Older content: ceil((n - j + 1) / 2) with j counted from 1 at the bottom.
                const size_t j = found + 1;
                // For n = 4 and found = 0, j is 1 and (4 - 1 + 2) / 2 closes 2 tags. A match on
                // top still closes one. The result is at most n, so the resize below cannot wrap.
                close = (n - j + 2) / 2;
            }
            for (size_t k = 0; k < close; ++k)
                m_out += "</FONT>";
            m_fonts.resize(n - close);
        } else if (face || size || colour || spacing || kerning) {
            m_fonts.push_back(&f);
            m_out += "<FONT";
            if (face)
                appendAttribute(m_out, "FACE", f.font().nameFor(m_version));
            // A negative size is in twentieths of a point, so -240 gives "12"; a positive one is
            // divided by 10. The 64-bit negation keeps INT32_MIN from overflowing.
            if (size)
                appendAttribute(m_out, "SIZE", std::to_string(f.size < 0 ? -int64_t(f.size) / 20 : f.size / 10));
            if (colour) {
                static const char kHex[] = "0123456789ABCDEF";
                std::string v = "#";
                // Six digits from bit 23 down, so the top byte is not written: 0xFF336699 becomes
                // "#336699".
                for (int shift = 20; shift >= 0; shift -= 4)
                    v += kHex[(f.color >> shift) & 0xF];
                appendAttribute(m_out, "COLOR", v);
            }
            if (spacing) {
                // Kept as a fraction, unlike the size: a stored 30 is written as "1.5".
                const qorex::NumberText t = qorex::MathUtils::convertDoubleToString(
                    f.letterSpacing / 20.0, qorex::DoubleToStringMode::Shortest, 0);
                appendAttribute(m_out, "LETTERSPACING", std::string(t.view()));
            }
            if (kerning)
                appendAttribute(m_out, "KERNING", f.flags & ECharFormat::kKerning ? "1" : "0");
            m_out += '>';
        }
        m_run = &f;
        m_runIndex = index;
        // Records what is about to be written, so that closeRun emits the matching end tags
        // without looking at the format again.
        m_runFlags = part == RunPart::Whole ? f.flags & kStyleFlags : 0;
        m_runLink = part != RunPart::FontOnly && !f.url.empty();
        if (part == RunPart::FontOnly)
            return;
        const bool v8 = versions::appliesVersion8Rules(m_version);
        // Older content has the image markup in front of the link, newer content inside it.
        if (!v8)
            m_out += f.imageMarkup;
        if (m_runLink) {
            m_out += "<A";
            appendAttribute(m_out, "HREF", f.url);
            appendAttribute(m_out, "TARGET", f.target());
            m_out += '>';
        }
        if (v8)
            m_out += f.imageMarkup;
        if (m_runFlags & ECharFormat::kBold)
            m_out += "<B>";
        if (m_runFlags & ECharFormat::kItalic)
            m_out += "<I>";
        if (m_runFlags & ECharFormat::kUnderline)
            m_out += "<U>";
    }

    // The closing tags of what the run's opening wrote.
    void closeRun(const ECharFormat&)
    {
        if (m_runFlags & ECharFormat::kUnderline)
            m_out += "</U>";
        if (m_runFlags & ECharFormat::kItalic)
            m_out += "</I>";
        if (m_runFlags & ECharFormat::kBold)
            m_out += "</B>";
        if (m_runLink)
            m_out += "</A>";
    }

    RichEdit& m_field;
    std::string& m_out;
    int32_t m_version;
    // The open FONT formats, outermost first; as deep as the runs nest.
    std::vector<const ECharFormat*> m_fonts;
    static constexpr uint32_t kStyleFlags = ECharFormat::kBold | ECharFormat::kItalic | ECharFormat::kUnderline;
    // Null until a run has been opened in the current paragraph.
    const ECharFormat* m_run = nullptr;
    uint16_t m_runIndex = 0;
    uint32_t m_runFlags = 0;
    bool m_runLink = false;
    bool m_paragraphOpen = false, m_bullet = false, m_textFormatOpen = false;
};

}

std::string RichEdit::exportHtml(int32_t start, int32_t end)
{
    start = std::clamp(start, 0, m_length);
    end = std::clamp(end, 0, m_length);
    std::string out;
    if (start >= end)
        return out;
    out.reserve(size_t(end - start) + 2);
    HtmlWriter writer(*this, out);
    int32_t at = 0;
    // "at" is the text position of the line's first unit and i an offset in the line. For a line
    // of 5 units at position 10 and the range 12 to 14, i runs over 2 and 3.
    for (const auto& l : m_lines) {
        const int32_t count = l->count();
        if (at + count > start)
            for (int32_t i = std::max(0, start - at); i < count && at + i < end; ++i)
                writer.character(*l, i, std::min(count, end - at));
        at += count;
        if (at >= end)
            break;
    }
    writer.finish();
    return out;
}

std::string RichEdit::getTextRange(int32_t start, int32_t end, const char* lineEnd)
{
    start = std::clamp(start, 0, m_length);
    end = std::clamp(end, 0, m_length);
    std::string out;
    const int32_t version = getMovieVersion();
    int32_t at = 0;
    for (const auto& l : m_lines) {
        const int32_t count = l->count();
        if (at + count > start)
            for (int32_t i = std::max(0, start - at); i < count && at + i < end; ++i) {
                // A unit 13 yields nothing, and a unit 10 yields the caller's line end, or nothing
                // when that is null.
                const uint16_t c = l->at(i).code;
                if (c == 13)
                    continue;
                if (c == 10)
                    out += lineEnd ? lineEnd : "";
                else
                    appendUnit(out, *l, i, std::min(count, end - at), version);
            }
        at += count;
        if (at >= end)
            break;
    }
    return out;
}

std::string RichEdit::getHtmlText()
{
    // With a style sheet the field hands back the source that importHtml stored, not markup
    // rebuilt from the styled content.
    if (hasStyleSheet)
        return rawText;
    if (flags & kHtml)
        return exportHtml(0, m_length);
    return getTextRange(0, m_length, "\r");
}

} // namespace coreplayer::text
