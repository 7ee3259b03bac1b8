// A style sheet's text and htmlText through a wrapped, multiline HTML text
// field: the sheet text is read (its values also as font lists and
// colours), its rules become the styles of a sheet attached to the field,
// the HTML is imported with it, the pointer hovers over a grid of points
// and leaves, and the sheet is detached. Nothing may crash, hang or read
// past the input, and the pointer leaving must give every character back
// as it was.
//
// Input: a byte choosing the movie version (bit 0: 7, else 10) and whether
// a button is down (bit 1), two bytes of sheet length, the sheet, then the
// HTML to the end. Seeds: any "p { color: #FF0000 }" and
// "<p class=\"x\"><a href=\"u\">link</a></p>". Run with FONTCONFIG_FILE
// naming the project's fontconfig file.

#include "fuzz/text/classic/HtmlFieldWorld.h"
#include "player/core/player/CorePlayer.h"
#include "text/classic/engine/EDevice.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/engine/StyleSheetImpl.h"
#include "text/classic/format/CssParser.h"
#include "text/classic/format/TextFormatRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace coreplayer;

namespace {

// The rules of a sheet text as records: a few CSS properties read the way
// StyleSheet's transform reads them.
class RuleSheet final : public text::StyleSheetImpl {
public:
    bool gcTrace(KKgc::GC*, size_t) override { return false; }
    const text::TextFormatRecord* lookupStyle(const char* selector) override
    {
        std::string lower(selector);
        for (char& c : lower)
            c = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
        auto it = styles.find(lower);
        return it == styles.end() ? nullptr : &it->second;
    }
    void read(const std::vector<text::CssRule>& rules)
    {
        styles.clear();
        for (const text::CssRule& rule : rules) {
            text::TextFormatRecord& r = styles[rule.selector];
            for (const auto& [name, value] : rule.declarations) {
                const long number = std::strtol(value.c_str(), nullptr, 0);
                const int32_t n = int32_t(std::max(-100000L, std::min(100000L, number)));
                if (name == "fontSize" && n > 0) {
                    r.size = n;
                    r.set(text::TextFormatRecord::kSize, true);
                } else if (name == "color") {
                    r.color = int32_t(text::parseCssColor(value));
                    r.set(text::TextFormatRecord::kColor, true);
                } else if (name == "fontFamily") {
                    if (std::optional<std::string> list = text::parseCssFontFamily(value)) {
                        r.setFont(std::u16string(list->begin(), list->end()));
                        r.set(text::TextFormatRecord::kFont, true);
                    }
                } else if (name == "display") {
                    r.display = value == "none" ? text::TextFormatRecord::Display::None
                        : value == "inline"     ? text::TextFormatRecord::Display::Inline
                                                : text::TextFormatRecord::Display::Block;
                } else if (name == "marginLeft") {
                    r.leftMargin = n;
                    r.set(text::TextFormatRecord::kLeftMargin, true);
                } else if (name == "leading") {
                    r.leading = n;
                    r.set(text::TextFormatRecord::kLeading, true);
                } else if (name == "fontWeight") {
                    r.bold = value == "bold";
                    r.set(text::TextFormatRecord::kBold, true);
                } else if (name == "letterSpacing") {
                    r.letterSpacing = std::strtod(value.c_str(), nullptr);
                    r.set(text::TextFormatRecord::kLetterSpacing, true);
                }
            }
        }
    }
    std::map<std::string, text::TextFormatRecord> styles;
};

struct World : fuzz::HtmlFieldWorld {
    explicit World(int32_t version) : fuzz::HtmlFieldWorld(version)
    {
        sheet = new (node->collector(), KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize
                | KKgc::GC::kExactlyTraced) RuleSheet();
        sheetRoot = std::make_unique<KKgc::GCRoot>(node->collector(), &sheet, sizeof sheet);
    }
    RuleSheet* sheet = nullptr;
    std::unique_ptr<KKgc::GCRoot> sheetRoot;
};

World* g_worlds[2];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > (1u << 16))
        return 0;
    const int which = data[0] & 1;
    if (!g_worlds[which])
        g_worlds[which] = new World(which ? 7 : 10);
    World& w = *g_worlds[which];
    text::RichEdit& field = *w.field;
    const size_t cssLength = std::min<size_t>(size_t(data[1] | data[2] << 8), size - 3);
    // Exact-size copies, so reading past either is caught.
    const std::string css(reinterpret_cast<const char*>(data + 3), cssLength);
    const std::string html(reinterpret_cast<const char*>(data + 3 + cssLength), size - 3 - cssLength);

    const std::optional<std::vector<text::CssRule>> rules = text::parseCss(css);
    for (const text::CssRule& rule : rules.value_or(std::vector<text::CssRule>())) {
        if (rule.selector.empty())
            __builtin_trap();
        for (const auto& [name, value] : rule.declarations) {
            (void)text::parseCssFontFamily(value);
            (void)text::parseCssColor(value);
        }
    }
    (void)text::parseCssFontFamily(css);
    w.sheet->read(rules.value_or(std::vector<text::CssRule>()));

    field.flags |= text::RichEdit::kHtml;
    field.setStyleSheet(w.sheet);
    field.importHtml(html, true);
    if (field.getHtmlText() != html)
        __builtin_trap();
    field.reapplyStyleSheet();
    w.f.tree.player->input().mouseIsDown = data[0] & 2;
    const auto before = field.saveChars(0, field.length());
    const render::SRECT r = field.layoutRect;
    for (int32_t i = 0; i <= 8; ++i)
        for (int32_t j = 0; j <= 4; ++j)
            field.updateLinkHover(r.xmin + int32_t((int64_t(r.xmax) - r.xmin) * i / 8),
                r.ymin + int32_t((int64_t(r.ymax) - r.ymin) * j / 16));
    field.updateLinkHover(r.xmax + 1000, r.ymax + 1000);
    const auto after = field.saveChars(0, field.length());
    if (after.size() != before.size())
        __builtin_trap();
    for (size_t k = 0; k < after.size(); ++k)
        if (after[k].code != before[k].code || after[k].charFormatIndex != before[k].charFormatIndex
            || after[k].paraFormatIndex != before[k].paraFormatIndex)
            __builtin_trap();
    field.setStyleSheet(nullptr);
    (void)field.getHtmlText();
    if (text::EDevice::openPasses() != 0)
        __builtin_trap();
    return 0;
}
