// Replacing a field's content from plain text or htmlText: the unchanged
// test, the tag dialect over the byte tokenizer, IMG records, the three
// insert entry points and the defaults the definition record gives.

#include "text/classic/engine/RichEdit.h"

#include "base/text/charsets/SystemMultiByte.h"
#include "base/text/strings/CStringUtils.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "legacy/formats/XMLTokenizer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/SecurityContext.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "text/classic/engine/EDevice.h"
#include "text/classic/engine/EditTextDefinition.h"
#include "text/classic/fonts/FieldVersions.h"
#include "text/classic/format/TextFormatRecord.h"
#include "vm/core/telemetry/Telemetry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace coreplayer::text {

using legacy::parseDecimalPrefix;
using legacy::XMLToken;
using legacy::XMLTokenizer;

namespace {

// Replaces a field's content with new plain text or htmlText. The import first decides whether the
// text differs at all, then clears the old content, inserts the new one, and brings scroll and
// selection back into range before it reports the change. For HTML, the tokenizer's tags alter the
// field's insertion formats, and text is inserted in whatever formats are then in effect. A stack
// of saved formats lets an end tag restore what held before its start tag. The definition record
// supplies the formats the first token starts from, so it has to be applied before the parse.
constexpr const char* kDefaultFace = "Times New Roman";
// Negative sizes count twentieths of a point, so this is 12 points.
constexpr int32_t kDefaultSize = -240;
constexpr uint8_t kNewerFontStyleBits = 0x43;
constexpr int64_t kMaxLimitedHeight = 2540;   // 127 points
constexpr int64_t kMinHeight = 20;
constexpr int32_t kImageSize = -40;           // the placeholder's 2 points
// Display of a pushed frame (set by a matching style; Other when none did).
using Display = TextFormatRecord::Display;

// The order has to match kTagNames, because tagIndex casts an array index to this type. kOtherTag
// comes last and doubles as the number of names.
enum TagIndex : int32_t {
    kP, kEndP, kBr, kSbr, kA, kFont, kB, kI, kU, kEndB, kEndI, kEndA, kEndU, kEndFont, kLi, kEndLi, kTextFormat,
    kEndTextFormat, kTab, kImg, kSpan, kEndSpan, kOtherTag
};
constexpr const char* kTagNames[] = { "p", "/p", "br", "sbr", "a", "font", "b", "i", "u", "/b", "/i", "/a", "/u",
    "/font", "li", "/li", "textformat", "/textformat", "tab", "img", "span", "/span" };
// The index is the stored align value, in the same order as the names the export writes.
constexpr const char* kAlignNames[] = { "left", "right", "center", "justify" };
// Searched with exact case, so ".Jpg" matches none of them.
constexpr const char* kMediaExtensions[] = { ".jpg", ".qvx", ".JPG", ".QVX", ".png", ".PNG", ".gif", ".GIF" };

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

TagIndex tagIndex(std::string_view name)
{
    for (int32_t i = 0; i < kOtherTag; ++i)
        if (::base::equalsNoCaseASCII(name, kTagNames[i]))
            return TagIndex(i);
    return kOtherTag;
}

int32_t saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

// A hexadecimal integer (at least one digit, stopping at the first other
// character), saturated to 32 bits.
bool parseHex(std::string_view text, uint32_t& out)
{
    uint64_t value = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = lowerAscii(text[i]);
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            break;
        // Clamped after each digit, so the 64-bit product cannot wrap however long the text is.
        // "12G4" stops at G and gives 0x12.
        value = std::min<uint64_t>(value * 16 + uint64_t(d), 0xFFFFFFFFull);
    }
    out = uint32_t(value);
    return i > 0;
}

// A value inside the normalised IMG markup: a quote or a tag start would
// cut the element on re-import.
void appendMarkupValue(std::string& out, const std::string& value)
{
    for (char c : value) {
        if (c == '"')
            out += "&quot;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
}

// The movie's 8-bit text as stored units.
std::u16string decodeText(const char* bytes, size_t length, int32_t version)
{
    std::u16string out;
    if (!bytes || !length)
        return out;
    if (versions::usesUnicodeText(version)) {
        // UTF-8 does not decode to more units than it has bytes, so length plus one also leaves
        // room for the appended zero.
        std::vector<uint16_t> buffer(length + 1);
        size_t n = base::utf8ToUTF16Buffer(bytes, length, buffer.data(), buffer.size());
        // A sequence cut at the end is dropped and a zero unit appended.
        if (n > 0 && buffer[n - 1] == 0 && bytes[length - 1] != 0)
            --n;
        out.assign(buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
        return out;
    }
    // The result belongs to this function and is freed below. It is read up to its first zero
    // unit, so a zero inside the text ends it here.
    uint16_t* units = base::multiByteToUtf16(bytes, 0, length);
    if (!units)
        return out;
    for (const uint16_t* u = units; *u; ++u)
        out += char16_t(*u);
    std::free(units);
    return out;
}

// Reads a font's name and style from its definition bytes. False means there is no definition or
// its bytes are too short for the name length they state.
bool fontName(MovieCharacter& font, std::string& out, uint8_t& style, bool html)
{
    const FontDefinition* d = font.fontDefinitionIfAny();
    if (!d)
        return false;
    if (font.tagCode == 48 || font.tagCode == 75) {
        // The name's length is at byte 2 and the name follows it. A length of 5 needs 8 bytes,
        // which is checked before anything is copied.
        const DataSpan& span = d->glyphData;
        if (!span.data || span.length < 3 || span.length < 3 + span.data[2])
            return false;
        out.assign(reinterpret_cast<const char*>(span.data + 3), span.data[2]);
        // An HTML field takes only the 0x40 bit from the font; the other two style bits are
        // dropped.
        style = uint8_t(d->fontFlags & (html ? 0x40 : kNewerFontStyleBits));
        return true;
    }
    // Here the length comes first and a flags byte follows the name: with a length of 5 the flags
    // are at byte 6, so 7 bytes are needed.
    const DataSpan& info = d->info;
    if (!info.data || info.length < 1 || info.length < 2 + info.data[0])
        return false;
    out.assign(reinterpret_cast<const char*>(info.data + 1), info.data[0]);
    const uint8_t flags = info.data[1 + info.data[0]];
    style = html ? 0 : uint8_t((flags & 0x02 ? ECharFormat::kBold : 0) | (flags & 0x04 ? ECharFormat::kItalic : 0));
    if (flags >= 32 && flags <= 47)
        style |= ECharFormat::kJapaneseFont;
    return true;
}

}

// Looks for the extension anywhere in the source, so "a.png?x=1" counts as well.
bool isMediaSource(std::string_view src)
{
    return std::any_of(std::begin(kMediaExtensions), std::end(kMediaExtensions),
        [&](const char* e) { return src.find(e) != std::string_view::npos; });
}

// ---- Insert entry points ----

bool RichEdit::insertEncodedText(const char* bytes, size_t length, bool userInput)
{
    // Decoded first because insertText counts in UTF-16 units, not in bytes.
    const std::u16string units = decodeText(bytes, length, getMovieVersion());
    return insertText(units.data(), int32_t(units.size()), userInput, true);
}

bool RichEdit::insertUtf16Text(const char16_t* units, int32_t n, bool userInput, bool deferScroll)
{
    // A null pointer becomes an empty text, so insertText gets a valid pointer and the length 0.
    static const char16_t kEmpty[1] = { 0 };
    return insertText(units ? units : kEmpty, units ? n : 0, userInput, deferScroll);
}

bool RichEdit::insertScriptText(const std::u16string* text, bool userInput)
{
    return text ? insertUtf16Text(text->data(), int32_t(text->size()), userInput, true)
                : insertUtf16Text(nullptr, 0, userInput, true);
}

// ---- Definition defaults ----

void RichEdit::applyDefinitionFormat(ECharFormat& format, EParaFormat* para)
{
    // 1. No link; without a definition, the defaults.
    format.setUrl("", false);
    format.setTarget("");
    const int32_t version = getMovieVersion();
    SCharacter* c = m_owner ? m_owner->character() : nullptr;
    // Without a record this keeps its default values, and the steps below run on those.
    EditTextDefinition d;
    if (c && c->data && c->dataLength > 0)
        d = EditTextDefinition::read(c->data, c->dataLength, m_movie && m_movie->runsVmCode());
    // 4. The layout, into the paragraph format.
    if (para && versions::appliesVersion8Rules(version) && (d.flags & kHasLayout)) {
        // Older content skips this block and keeps the paragraph format it came with; parseHtml
        // then resets its alignment.
        para->align = d.align;
        para->leftMargin = d.leftMargin;
        para->rightMargin = d.rightMargin;
        para->indent = d.indent;
        para->leading = d.leading;
    }
    // 2, 3 and 5. The height and colour; without a font, the default face.
    if (!(d.flags & kHasFont) && !d.hasFontClass) {
        format.setDefaults(kDefaultFace, kDefaultSize, 0, d.colour, version);
        return;
    }
    // The record's height is positive and negated into the twentieths form: 240 becomes -240.
    format.size = -int32_t(d.height);
    format.color = d.colour;
    // The size was written directly, so metrics worked out for the old size have to be dropped.
    format.invalidateMetrics();
    // Stays null when the definition has only a font class, or when the id names something that is
    // not a MovieCharacter. The format then has the new size and colour but keeps its face.
    MovieCharacter* font = nullptr;
    if ((d.flags & kHasFont) && m_movie)
        font = dynamic_cast<MovieCharacter*>(m_movie->dictionary().find(d.fontId));
    // 6. The face and style bits of the font definition.
    if (!font || font->kind != kCharFont || font->tagCode == 91)
        return;
    std::string name;
    uint8_t style = 0;
    if (!fontName(*font, name, style, d.flags & kHtml)) {
        // By now the size and colour are already changed; only the face and style are left as they
        // were.
        if (m_player)
            abortContent(*m_player);
        return;
    }
    format.setFace(name, version);
    // Clears the bits in the mask before the font's own are set, so a style left from an earlier
    // format does not survive; bits outside the mask are kept.
    format.flags = (format.flags & ~uint32_t(kNewerFontStyleBits)) | style;
}

// ---- Replacing the content ----

bool RichEdit::fontSizesUnlimited()
{
    // When there is a core, its compatibility flag decides and the movie's version is not asked.
    if (m_player && oxmCoreOf(*m_player))
        return oxmCoreOf(*m_player)->currentCompatibilityFlags().has(0x100);
    return versions::unlimitedFontSizes(getMovieVersion());
}

// Drops all character formats but the first once the field is empty. Units refer to formats by
// index, so with text left the table must not be renumbered; with none left the renumbering result
// can be ignored.
void RichEdit::cutCharFormats()
{
    if (m_charFormats.count() <= 1 || m_length > 0)
        return;
    std::vector<bool> used(size_t(m_charFormats.count()), false);
    used[0] = true;
    std::vector<uint16_t> renumber;
    m_charFormats.compact(used, renumber);
}

// Returns 0 when the text, device matrix and formats were all unchanged and nothing was touched,
// and 1 after the content was replaced. asHtml says which property the text came through; an
// assignment as plain text is still parsed as HTML when a style sheet is attached.
int32_t RichEdit::importHtml(const std::string& text, bool asHtml)
{
    const qorex::TelemetrySpan span(m_player && oxmCoreOf(*m_player) ? oxmCoreOf(*m_player)->telemetry() : nullptr,
        ".rend.text.set");
    DevicePass pass(*m_device);
    const int32_t version = getMovieVersion();
    // 1. The mode.
    const bool html = asHtml ? (hasStyleSheet || (flags & kHtml)) : hasStyleSheet;
    // 2. The unchanged-text test.
    bool unchanged = false;
    if (asHtml) {
        const std::string current = getHtmlText();
        if (html) {
            unchanged = current == text;
        } else {
            // getHtmlText gives "\r" for breaks, so a text with "\n" in the same places counts as
            // equal: "a\nb" matches "a\rb".
            auto lineEnd = [](char c) { return c == '\n' || c == '\r'; };
            unchanged = current.size() == text.size()
                && std::equal(current.begin(), current.end(), text.begin(),
                    [&](char a, char b) { return a == b || (lineEnd(a) && lineEnd(b)); });
        }
        // The saved formats are put back once; clearing the flag keeps a later import from doing
        // it again.
        if (versions::replacesImagesOnInsert(version) && formatFromText && m_variablePath.empty()) {
            charFormat = savedCharFormat;
            paraFormat = savedParaFormat;
            formatFromText = false;
        } else {
            // The insertion format may still hold a link from the old text, which the new text
            // would inherit.
            charFormat.setUrl("", false);
        }
    } else if (m_selectionBegin == 0 && m_selectionEnd == 0 && text.size() == size_t(m_length)) {
        // Reached only when the byte count equals the unit count, so UTF-8 text with characters
        // beyond ASCII goes in again even if it is the same: "é" is two bytes but one unit.
        unchanged = getTextRange(0, m_length, "\r") == text;
    }
    if (unchanged) {
        // The same text still has to be laid out again when the matrix moved or a format changed.
        // The update has been made here, so step 4 does not repeat it.
        const bool moved = updateDeviceMatrix();
        if (!moved && !formatsChanged)
            return 0;
    }
    // 3. Formats are fresh; a style sheet keeps the source.
    formatsChanged = false;
    if (hasStyleSheet) {
        // getHtmlText returns this while the sheet is attached, so it is stored exactly as it
        // came.
        rawText = text;
        anchorStyle = AnchorStyleInfo();
    }
    // 4. The device matrix.
    if (!unchanged)
        updateDeviceMatrix();
    // 5. The old content goes; the selection is put back afterwards.
    const int32_t oldBegin = m_selectionBegin, oldEnd = m_selectionEnd;
    if (m_length > 0) {
        setSelection(0, m_length, true, false);
        deleteRange(0, m_length);
        setSelection(0, 0, true, false);
    }
    // The records hold positions in the deleted text. They go before the parse, which adds the new
    // ones.
    m_imageTags.clear();
    // Must follow the deletion, since it does nothing while the field has text.
    cutCharFormats();
    if (!html) {
        // 6. Plain text: every carriage return a line feed.
        std::string plain = text;
        std::replace(plain.begin(), plain.end(), '\r', '\n');
        // Holds for this one insert and is reset straight after it, so that later inserts move the
        // selection as usual.
        keepSelectionOnInsert = true;
        insertEncodedText(plain.data(), plain.size(), false);
        keepSelectionOnInsert = false;
    } else {
        // 7. HTML.
        parseHtml(text);
    }
    // 8. Scrolls and selection clamped to the new text.
    scrollV = std::clamp(scrollV, 0, maxScrollV());
    scrollH = std::clamp(scrollH, 0, maxScrollH());
    // A selection of 8 to 12 over a new text of 5 units becomes a caret at 5.
    setSelection(std::clamp(oldBegin, 0, m_length), std::clamp(oldEnd, 0, m_length), true, false);
    lastSelectionBegin = std::clamp(lastSelectionBegin, 0, m_length);
    lastSelectionEnd = std::clamp(lastSelectionEnd, 0, m_length);
    accountMemory();
    // Comes last, so the listener sees the final text, scroll and selection.
    if (m_services && m_services->textChanged)
        m_services->textChanged(*this);
    return 1;
}

// ---- Parsing HTML ----

struct RichEdit::HtmlImport {
    // A copy of both insertion formats as they were before a tag changed them, together with the
    // tag's name and display.
    struct Frame {
        std::string name;   // empty for an anonymous frame
        ECharFormat charFormat;
        EParaFormat paraFormat;
        Display kind = Display::Block;
    };

    RichEdit& field;
    int32_t version;
    std::vector<Frame> stack;
    // The format for the break that ends a paragraph. It starts as the definition's format and is
    // replaced when a FONT, a SPAN or a styled block closes.
    ECharFormat paragraphEnd;
    // styledBlock tells that a sheet style matched the open block, inParagraph that its end has to
    // write a break, and atStart that no text or image has come yet.
    bool styledBlock = false, inParagraph = false, atStart = true;

    HtmlImport(RichEdit& f, int32_t v) : field(f), version(v) { }

    Display topKind() const { return stack.empty() ? Display::Other : stack.back().kind; }
    bool topNamed(std::string_view name) const { return !stack.empty() && ::base::equalsNoCaseASCII(stack.back().name, name); }
    void push(std::string name)
    {
        // Has to be called before the tag touches the formats; otherwise its end would restore the
        // changed ones.
        stack.push_back({ std::move(name), field.charFormat, field.paraFormat, Display::Block });
    }
    void pop()
    {
        if (stack.empty())
            return;
        field.charFormat = stack.back().charFormat;
        field.paraFormat = stack.back().paraFormat;
        stack.pop_back();
    }
    // The attached sheet's style of a tag or class into the insertion
    // formats; the top frame takes its display.
    bool applyStyle(std::string_view name, bool isClass)
    {
        // Passed in with the current value and possibly altered by the lookup; it is stored only
        // when a style was found.
        Display display = topKind();
        if (!field.applyStyleSelector(name, !isClass, display))
            return false;
        if (!stack.empty())
            stack.back().kind = display;
        return true;
    }
    void insert(const char* units, size_t n) { field.insertEncodedText(units, n, false); }
    void insertBreak()
    {
        // A single-line field drops breaks unless the movie's version lets them through.
        if (topKind() != Display::None && (versions::breaksSingleLineFields(version) || (field.flags & kMultiline)))
            insert("\n", 1);
    }
    // The break that ends a paragraph, in the paragraph-end format.
    void endParagraph(bool unconditional)
    {
        // Set before the push, so the pop restores this same format and it stays in effect until
        // the block's own frame is popped.
        field.charFormat = paragraphEnd;
        push("");
        if (unconditional)
            insert("\n", 1);
        else
            insertBreak();
        pop();
    }

    void text(std::string& t)
    {
        if (topKind() == Display::None)
            return;
        size_t from = 0;
        if (versions::appliesVersion8Rules(version) && field.condenseWhite) {
            // Blanks at the start of a token are dropped when the text so far ends in a blank or
            // on an empty line, which joins runs split by a tag: "a " followed by " b" is stored
            // as "a b".
            bool skip = field.lineCount() == 0 || field.line(field.lineCount() - 1).count() == 0;
            if (!skip && field.m_length > 0) {
                EChar last;
                field.charAt(field.m_length - 1, last);
                skip = last.code == 9 || last.code == 10 || last.code == 13 || last.code == 32;
            }
            if (skip)
                while (from < t.size() && (t[from] == 9 || t[from] == 10 || t[from] == 13 || t[from] == 32))
                    ++from;
        }
        insert(t.data() + from, t.size() - from);
        atStart = false;
    }

    void font(const XMLToken& token)
    {
        push(token.text);
        ECharFormat& f = field.charFormat;
        if (const std::string* face = token.attribute("face"))
            f.setFace(*face, version);
        if (const std::string* colour = token.attribute("color")) {
            uint32_t value = 0;
            // Needs "#" and at least one digit; a name such as "red" leaves the colour alone.
            // Short forms are not expanded: "#F00" gives 0xFF000F00.
            if (!colour->empty() && (*colour)[0] == '#' && parseHex(std::string_view(*colour).substr(1), value))
                f.color = value | 0xFF000000u;
        }
        int32_t n = 0;
        if (const std::string* size = token.attribute("size"); size && parseDecimalPrefix(*size, n)) {
            // A signed size is relative to the current one. "+2" over -240 is 40 + 240 = 280,
            // stored as -280, the same as a plain "14".
            int64_t h = int64_t(n) * 20;
            if (!size->empty() && ((*size)[0] == '+' || (*size)[0] == '-'))
                h += std::abs(int64_t(f.size));
            // Where sizes are limited, "200" comes to 4000 and is cut to 2540. Zero and negative
            // results are raised to one point in any case.
            if (!field.fontSizesUnlimited())
                h = std::min(h, kMaxLimitedHeight);
            h = std::max(h, kMinHeight);
            f.size = -saturate(h);
            f.invalidateMetrics();
        }
        if (versions::appliesVersion8Rules(version)) {
            double spacing = 0;
            if (token.numberAttribute("letterspacing", spacing) && std::isfinite(spacing)) {
                const double twips = std::round(spacing * 20);
                // Rounded to twentieths, so 1.5 is stored as 30. The bounds are tested first
                // because converting a double outside the int32_t range is undefined.
                f.letterSpacing = twips >= 2147483647.0 ? INT32_MAX : twips <= -2147483648.0 ? INT32_MIN : int32_t(twips);
                f.invalidateMetrics();
            }
            if (const std::string* kerning = token.attribute("kerning")) {
                int32_t k = 0;
                // The word "true" or a number other than 0 turns kerning on and 0 turns it off; a
                // value that is neither leaves the flag as inherited.
                if (::base::equalsNoCaseASCII(*kerning, "true"))
                    f.flags |= ECharFormat::kKerning;
                else if (parseDecimalPrefix(*kerning, k))
                    f.flags = k ? f.flags | ECharFormat::kKerning : f.flags & ~ECharFormat::kKerning;
                f.invalidateMetrics();
            }
        }
    }

    void textFormat(const XMLToken& token)
    {
        push(token.text);
        EParaFormat& p = field.paraFormat;
        // Attributes that are missing keep the value of the enclosing format. Those present are in
        // points: 36 is stored as 720.
        const std::pair<const char*, int32_t EParaFormat::*> kFields[] = { { "leftmargin", &EParaFormat::leftMargin },
            { "rightmargin", &EParaFormat::rightMargin }, { "indent", &EParaFormat::indent },
            { "blockindent", &EParaFormat::blockIndent }, { "leading", &EParaFormat::leading } };
        for (const auto& [name, member] : kFields) {
            int32_t v = 0;
            if (token.intAttribute(name, v))
                p.*member = saturate(int64_t(v) * 20);
        }
        if (const std::string* stops = token.attribute("tabstops"))
            p.parseTabStops(*stops);
    }

    void image(const XMLToken& token)
    {
        // 1. Not in old content or in the application's; not without src.
        if (!versions::placesHtmlImages(version))
            return;
        // A field without a movie is treated as remote content, so its images are not refused by
        // the test below.
        const SandboxType sandbox = field.m_movie ? sandboxForURL(field.m_movie->url()) : SandboxType::Remote;
        if (sandbox == SandboxType::Runtime || sandbox == SandboxType::Application)
            return;
        const std::string* src = token.attribute("src");
        if (!src)
            return;
        // 2-4. The record and its normalised markup.
        std::string markup = "<IMG SRC=\"";
        appendMarkupValue(markup, *src);
        ImageTag tag;
        // Read before the placeholder is inserted further down.
        tag.position = field.m_selectionEnd;
        tag.src = *src;
        tag.startsText = atStart;
        tag.isMedia = isMediaSource(*src);
        // Closes the quote of the value before it and leaves its own open, so the text grows as
        // SRC="a.png, then " WIDTH="10, and the final "> completes whichever value came last.
        auto attribute = [&](const char* upper, const std::string& value) {
            markup += "\" ";
            markup += upper;
            markup += "=\"";
            appendMarkupValue(markup, value);
        };
        int32_t n = 0;
        if (token.intAttribute("width", n)) {
            tag.width = n;
            attribute("WIDTH", std::to_string(n));
        }
        if (token.intAttribute("height", n)) {
            tag.height = n;
            attribute("HEIGHT", std::to_string(n));
        }
        if (const std::string* alt = token.attribute("alt")) {
            tag.alt = *alt;
            attribute("ALT", *alt);
        }
        if (const std::string* id = token.attribute("id")) {
            tag.id = *id;
            attribute("ID", *id);
        }
        if (const std::string* align = token.attribute("align")) {
            tag.align = *align == "right" ? ImageTag::Align::Right : ImageTag::Align::Left;
            attribute("ALIGN", tag.align == ImageTag::Align::Right ? "right" : "left");
        }
        if (token.intAttribute("vspace", n)) {
            tag.vspace = n;
            attribute("VSPACE", std::to_string(n));
        }
        if (token.intAttribute("hspace", n)) {
            tag.hspace = n;
            attribute("HSPACE", std::to_string(n));
        }
        if (const std::string* check = token.attribute("checkPolicyFile"); check && ::base::equalsNoCaseASCII(*check, "true")) {
            tag.checkPolicyFile = true;
            attribute("CHECKPOLICYFILE", "true");
        }
        // 5. The link in effect.
        if (!field.charFormat.url.empty())
            tag.url = field.charFormat.url;
        if (field.charFormat.target()[0])
            tag.target = field.charFormat.target();
        markup += "\">";
        // 6. The placeholder in a format of its own.
        push("");
        // The export recognises an image by a space whose format carries this markup and writes
        // the markup in its place. The pop below takes it off again, so the text that follows is
        // not taken for an image.
        field.charFormat.imageMarkup = markup;
        field.charFormat.size = kImageSize;
        field.charFormat.invalidateMetrics();
        const bool shown = topKind() != Display::None;
        if (shown)
            insert(" ", 1);
        pop();
        // 7.
        if (shown)
            field.m_imageTags.push_back(std::move(tag));
        atStart = false;
    }

    void closeNamed(std::string_view name)
    {
        // An end tag counts only for the innermost open tag: in "<b><i>x</b>" the "</b>" closes
        // nothing and both styles go on.
        if (topNamed(name))
            pop();
    }

    void element(const XMLToken& token, std::string_view name)
    {
        // Refers to the live insertion format, so after a push or pop it shows the format then in
        // effect; the end tags below read it before they pop.
        ECharFormat& f = field.charFormat;
        switch (tagIndex(name)) {
        case kP: {
            push(token.text);
            // The body style is tried only when there is none for p. A class comes on top of
            // either, and is called first in its own test so that it is applied even after a
            // match.
            bool found = applyStyle("p", false) || applyStyle("body", false);
            if (const std::string* cls = token.attribute("class"))
                found = applyStyle(*cls, true) || found;
            if (const std::string* align = token.attribute("align")) {
                // An unknown name falls back to left.
                field.paraFormat.align = 0;
                for (int32_t i = 0; i < 4; ++i)
                    if (::base::equalsNoCaseASCII(*align, kAlignNames[i]))
                        field.paraFormat.align = i;
            }
            styledBlock = found;
            inParagraph = true;
            break;
        }
        case kEndP:
            if (styledBlock)
                paragraphEnd = f;
            // The break goes in before the frame is closed, so it still carries the paragraph's
            // own alignment and margins. Without an open paragraph no break is written.
            if (inParagraph)
                endParagraph(false);
            closeNamed("p");
            styledBlock = inParagraph = false;
            break;
        case kBr:
            insertBreak();
            break;
        case kSbr:
            // Stores a unit 13, which single-line fields take too and which getTextRange leaves
            // out of plain text.
            if (topKind() != Display::None)
                insert("\r", 1);
            break;
        case kA: {
            push(token.text);
            applyStyle("a", false);
            // A class takes the place of the "A:link" style. The address and target are set after
            // the styles.
            if (const std::string* cls = token.attribute("class"))
                applyStyle(*cls, true);
            else
                applyStyle("A:link", false);
            if (const std::string* href = token.attribute("href"))
                f.setUrl(*href, versions::appliesVersion8Rules(version));
            if (const std::string* target = token.attribute("target"))
                f.setTarget(*target);
            break;
        }
        case kFont:
            font(token);
            break;
        case kB:
        case kI:
        case kU: {
            const TagIndex t = tagIndex(name);
            push(token.text);
            f.flags |= t == kB ? ECharFormat::kBold : t == kI ? ECharFormat::kItalic : ECharFormat::kUnderline;
            f.invalidateMetrics();
            break;
        }
        case kEndB:
        case kEndI:
        case kEndA:
        case kEndU:
        case kEndTextFormat:
            // The name without its slash, so "/b" looks for an open "b".
            closeNamed(name.substr(1));
            break;
        case kEndFont:
        case kEndSpan:
            // In "<p><font>x</font></p>" the break after x thus takes the font's format rather
            // than the one around it.
            paragraphEnd = f;
            closeNamed(name.substr(1));
            break;
        case kLi: {
            // An item starts on a line of its own, but after a finished paragraph no second break
            // is added, which would show as an empty line.
            if (field.m_length > 0) {
                EChar last;
                field.charAt(field.m_length - 1, last);
                if (!isParagraphBreak(last.code))
                    insertBreak();
            }
            push(token.text);
            bool found = applyStyle("li", false);
            if (const std::string* cls = token.attribute("class"))
                found = applyStyle(*cls, true) || found;
            // The frame pushed above holds the earlier paragraph format, so the bullet ends with
            // the item.
            field.paraFormat.bullet = true;
            styledBlock = found;
            break;
        }
        case kEndLi:
            if (styledBlock)
                paragraphEnd = f;
            if (topNamed("li")) {
                // Inserted before the pop, so that the break belongs to the bulleted paragraph.
                insertBreak();
                pop();
            }
            styledBlock = false;
            break;
        case kTextFormat:
            textFormat(token);
            break;
        case kTab:
            if (topKind() != Display::None)
                insert("\t", 1);
            break;
        case kImg:
            image(token);
            break;
        case kSpan:
            push(token.text);
            if (const std::string* cls = token.attribute("class"))
                applyStyle(*cls, true);
            break;
        case kOtherTag:
            other(name);
            break;
        }
    }

    // Handles tags outside the fixed list, which matter only when the style sheet has a style of
    // that name.
    void other(std::string_view name)
    {
        if (!name.empty() && name[0] == '/' && topNamed(name.substr(1))) {
            const Display kind = topKind();
            // An inline element ends without a break and only passes its format on to the
            // paragraph's end. A block ends its paragraph with a break even in a single-line
            // field.
            if (kind == Display::Inline) {
                paragraphEnd = field.charFormat;
            } else if (kind != Display::Other) {
                if (styledBlock)
                    paragraphEnd = field.charFormat;
                if (inParagraph)
                    endParagraph(true);
                styledBlock = inParagraph = false;
            }
            pop();
            return;
        }
        // The frame is needed before the lookup, which changes the formats. It stays for the end
        // tag when a style matched and is popped at once otherwise, so an unknown tag has no
        // effect.
        push(std::string(name));
        if (applyStyle(name, false)) {
            styledBlock = inParagraph = true;
            return;
        }
        stack.back().kind = Display::Other;
        pop();
    }
};

void RichEdit::parseHtml(const std::string& source)
{
    const int32_t version = getMovieVersion();
    const bool v8 = versions::appliesVersion8Rules(version);
    // 1.
    if (v8)
        selectAfterInsertAll = true;
    // 2. The tokenizer.
    XMLTokenizer tokenizer;
    const bool codePage = m_player && oxmCoreOf(*m_player) && oxmCoreOf(*m_player)->useCodePage();
    tokenizer.setInput(source, version, codePage, versions::skipsWhiteBetweenTags(version));
    tokenizer.setCondenseWhite(condenseWhite);
    // 3. The defaults of the definition.
    SCharacter* c = m_owner ? m_owner->character() : nullptr;
    // Some versions apply the defaults even without a definition record; the others then start
    // from the formats the field already has.
    const bool definitionData = c && c->data && c->dataLength > 0;
    if (m_owner && (definitionData || versions::appliesDefinitionFormatAlways(version)))
        applyDefinitionFormat(charFormat, &paraFormat);
    if (!v8)
        paraFormat.align = EParaFormat::kLeft;
    // 4.
    HtmlImport import(*this, version);
    import.push("");
    import.paragraphEnd = charFormat;
    // 5. Tokens to the end or the first error.
    XMLToken token;
    // An error ends the import quietly and what was inserted up to there stays. Tags still open
    // are not unwound, so their formats remain the field's insertion formats.
    while (tokenizer.next(token) == XMLTokenizer::Result::Token) {
        if (token.kind == XMLToken::kText)
            import.text(token.text);
        else
            import.element(token, token.text);
    }
    // 6.
    if (v8) {
        // Reset before the layout below, as it applies to the inserts of this parse only.
        selectAfterInsertAll = false;
        reflow(0, 0);
    }
    // Images are placed from the laid-out lines, so this has to come after the reflow.
    if (!m_imageTags.empty()) {
        placeImagesAfterLayout();
        positionImages();
    }
}

} // namespace coreplayer::text
