// A field with a style sheet: attaching and re-importing, the import's
// selector lookup, and the hover and active styles of the link under the
// pointer, which are applied to a saved copy of the link's characters and
// undone by writing the copy back.

#include "text/classic/engine/RichEdit.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/player/PlayerInputState.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "text/classic/engine/StyleSheetImpl.h"
#include "text/classic/format/TextFormatRecord.h"

#include <algorithm>

namespace coreplayer::text {

namespace {

constexpr uint32_t kParagraphProperties = TextFormatRecord::kAlign | TextFormatRecord::kLeftMargin
    | TextFormatRecord::kRightMargin | TextFormatRecord::kIndent | TextFormatRecord::kLeading
    | TextFormatRecord::kBlockIndent | TextFormatRecord::kTabStops | TextFormatRecord::kBullet;

} // namespace

void RichEdit::setStyleSheet(StyleSheetImpl* sheet)
{
    KKgc::GC::writeBarrier(m_gc, this, &m_styleSheet, sheet);
    hasStyleSheet = sheet != nullptr;
    if (sheet && m_services)
        m_services->styleSheetsUsed = true;
    if (!sheet) {
        // The kept source would bring back text the field no longer shows
        // were a sheet attached again.
        rawText.clear();
        anchorStyle = AnchorStyleInfo();
        return;
    }
    reapplyStyleSheet();
}

void RichEdit::reapplyStyleSheet()
{
    if (!m_styleSheet)
        return;
    std::string source = rawText.empty() ? exportHtml(0, m_length) : std::move(rawText);
    rawText.clear();
    importHtml(source, true);
}

bool RichEdit::applyStyleSelector(std::string_view name, bool isTagSelector, TextFormatRecord::Display& display)
{
    // 1. The selector, lower-cased.
    std::string selector = isTagSelector ? std::string(name) : "." + std::string(name);
    std::transform(selector.begin(), selector.end(), selector.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    // 2, 3.
    if (!m_styleSheet)
        return false;
    const TextFormatRecord* style = m_styleSheet->lookupStyle(selector.c_str());
    if (!style)
        return false;
    style->applyToCharFormat(charFormat, getMovieVersion(), { fontSizesUnlimited() });
    style->applyToParaFormat(paraFormat);
    formatFromText = false;
    display = style->display;
    return true;
}

std::vector<EChar> RichEdit::saveChars(int32_t start, int32_t end) const
{
    std::vector<EChar> out;
    start = std::clamp(start, 0, m_length);
    end = std::clamp(end, start, m_length);
    for (int32_t pos = start; pos < end; ++pos) {
        EChar c;
        if (charAt(pos, c))
            out.push_back(c);
    }
    return out;
}

void RichEdit::restoreChars(int32_t start, const std::vector<EChar>& saved)
{
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(std::max(start, 0), lineIndex, offset);
    for (const EChar& c : saved) {
        while (lineIndex < lineCount() && offset >= line(lineIndex).count()) {
            ++lineIndex;
            offset = 0;
        }
        if (lineIndex >= lineCount())
            return;
        ELine& l = line(lineIndex);
        l.at(offset++) = c;
        l.invalidateMetrics();
    }
}

void RichEdit::updateLinkHover(int32_t x, int32_t y)
{
    // 1. Embedded fonts lay out in their own space.
    if (flags & kEmbedFonts) {
        DisplayList* list = m_owner ? m_owner->getDisplayList() : nullptr;
        const int32_t factor = list ? list->antialiasFactor() : 1;
        render::SPOINT p {x * factor, y * factor}, out;
        render::MATRIX::transformPoint(pixelMatrix, p, out);
        x = out.x;
        y = out.y;
    }
    // 2. The link under the point: the stretch of characters around it
    // that share its format or its address.
    AnchorStyleInfo::State state = AnchorStyleInfo::State::None;
    int32_t begin = -1, end = -1;
    const bool inside = x >= layoutRect.xmin && x <= layoutRect.xmax && y >= layoutRect.ymin && y <= layoutRect.ymax;
    if (inside && !imageAtPoint(x, y, false)) {
        int32_t lineIndex = 0, offset = 0;
        pointToCharacter(x, y, lineIndex, offset, false, true);
        if (lineIndex >= 0 && offset >= 0 && lineIndex < lineCount() && offset < line(lineIndex).count()) {
            const EChar& c = line(lineIndex).at(offset);
            const ECharFormat& f = charFormatOf(c);
            if (!f.url.empty()) {
                auto sameLink = [&](int32_t pos) {
                    EChar other;
                    return charAt(pos, other)
                        && (other.charFormatIndex == c.charFormatIndex || charFormatOf(other).url == f.url);
                };
                begin = end = charIndex(lineIndex, offset);
                while (begin > 0 && sameLink(begin - 1))
                    --begin;
                while (end < m_length && sameLink(end))
                    ++end;
                state = m_player && inputOf(*m_player).mouseIsDown ? AnchorStyleInfo::State::Active
                                                                  : AnchorStyleInfo::State::Hover;
            }
        }
    }
    // 3.
    if (state == anchorStyle.state && begin == anchorStyle.begin && end == anchorStyle.end)
        return;
    // 4. The old link gets its characters back.
    if (m_owner)
        m_owner->modify(SObject::kChanged);
    // The lines are laid out again from the old link on even when a new
    // link follows it, since restyling the new one reflows only from there.
    const int32_t oldBegin = anchorStyle.begin;
    if (!anchorStyle.savedChars.empty())
        restoreChars(anchorStyle.savedBegin, anchorStyle.savedChars);
    if ((state == AnchorStyleInfo::State::None || !anchorStyle.savedChars.empty()) && oldBegin >= 0)
        reflow(std::max(lineIndexOfChar(anchorStyle.savedBegin) - 1, 0), 0);
    // 5. The new one is saved, then styled.
    anchorStyle = AnchorStyleInfo { state, begin, end, begin, {} };
    if (state == AnchorStyleInfo::State::None)
        return;
    const TextFormatRecord* style =
        m_styleSheet ? m_styleSheet->lookupStyle(state == AnchorStyleInfo::State::Active ? "A:active" : "A:hover") : nullptr;
    // A style with paragraph properties changes the link's whole
    // paragraphs, so all of them are saved to be given back.
    int32_t saveEnd = end;
    if (style && style->has(kParagraphProperties)) {
        anchorStyle.savedBegin = std::clamp(paragraphBegin(begin), 0, begin);
        saveEnd = std::clamp(paragraphEnd(end - 1) + 1, end, m_length);
    }
    anchorStyle.savedChars = saveChars(anchorStyle.savedBegin, saveEnd);
    if (style)
        style->applyToRange(*this, begin, end, { fontSizesUnlimited() });
}

} // namespace coreplayer::text
