/*
 * Presents the text children of a clip as one run of characters that can be read, searched,
 * hit-tested and selected by a single index. Creation gathers the texts in tab order and notes the
 * path from the anchor to the clip. Later calls find the clip and its entries again through that
 * path, by name or by depth, so display nodes are not held by pointer except for the anchor.
 * Ranges include both ends, and walkRange splits them into ranges local to each entry.
 */
#include "player/display/text/TextSnapshot.h"

#include "base/Saturating.h"

#include "base/text/casemap/CaseMap.h"
#include "gc/collector/GC.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/TextFields.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/GlyphSelection.h"
#include "player/display/list/SObject.h"
#include "player/display/list/VersionRules.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace coreplayer {

namespace {

// In twips: 32767, or about 1638 pixels.
constexpr int32_t kMaxDistance = 0x7fff;

bool isClip(const SObject* node) { return node && kinds::isClip(node->characterType()); }

RichEditView* richEditOf(const SObject& node)
{
    CorePlayer* player = node.player();
    TextFields* fields = player ? displayTreeOf(*player).textFields : nullptr;
    return fields ? fields->richEditOf(node) : nullptr;
}

// The whole text of an entry node: a static text's glyphs, or an edit
// text's characters with line ends as "\r".
bool entryText(SObject& node, const char16_t* separator, int32_t from, int32_t to, std::u16string& out)
{
    if (kinds::isTextField(node.characterType())) {
        RichEditView* edit = richEditOf(node);
        if (!edit)
            return false;
        // The range here includes its last index, while getTextRange is given the index after it.
        out = edit->getTextRange(from, to + 1, separator ? separator : u"\r");
        return true;
    }
    bool breaks = false;
    return node.getStaticText(from, to, separator, out, breaks);
}

}

// Prefers the display list's root when the clip lies under it, and otherwise takes the topmost
// parent.
SObject* TextSnapshot::anchorFor(SObject* clip)
{
    if (!clip)
        return nullptr;
    if (DisplayList* list = clip->getDisplayList(); list && list->root() && clip->isDescendantOf(list->root()))
        return list->root();
    SObject* top = clip;
    while (top->parent())
        top = top->parent();
    return top;
}

TextSnapshot* TextSnapshot::create(CorePlayer* player, SObject* clip, Mode mode, SObject* anchor)
{
    KKgc::GC* gc = clip ? clip->collector() : nullptr;
    if (!gc || !anchor)
        return nullptr;
    auto* snapshot = new (gc, KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced)
        TextSnapshot(gc, player, mode);
    // The anchor must be in place before fill, which climbs from the clip until it meets it. The
    // store goes through the write barrier because the object is already on the collected heap.
    KKgc::GC::writeBarrier(gc, snapshot, &snapshot->m_anchor, anchor);
    if (!snapshot->fill(clip)) {
        snapshot->destroy();
        return nullptr;
    }
    return snapshot;
}

bool TextSnapshot::gcTrace(KKgc::GC* gc, size_t)
{
    // The object is exactly traced, so a further collected pointer among its members would have to
    // be marked here too.
    gc->markPointer(m_anchor);
    return false;
}

void TextSnapshot::destroy()
{
    // While the collector itself is being torn down, the nodes are not touched. Otherwise the
    // selections go first, because finding the nodes needs the anchor, path and entries that are
    // reset below.
    if (!m_gc->isDestroying()) {
        if (SObject* clip = findClip())
            for (const Entry& e : m_entries)
                if (SObject* node = findEntry(clip, e))
                    node->clearGlyphSelection();
    }
    m_entries.clear();
    m_text.clear();
    m_count = 0;
    m_pathLength = 0;
    KKgc::GC::writeBarrier(m_gc, this, &m_anchor, nullptr);
}

// On failure the members may be partly filled; create then calls destroy and returns null.
bool TextSnapshot::fill(SObject* clip)
{
    // Only a clip with a timeline has a snapshot.
    if (!isClip(clip) || !clip->timeline())
        return false;
    const int32_t version = clip->movieVersion();
    // The path from the clip up to the anchor.
    int32_t levels = 0;
    // Level 0 is the clip and the last level is the anchor's direct child. A clip that is its own
    // anchor has no levels. Running out of parents, or more than kMaxLevels steps, fails.
    for (SObject* n = clip; n != m_anchor; n = n->parent()) {
        if (!n || levels == kMaxLevels)
            return false;
        m_pathDepths[levels] = n->depth();
        if (m_mode == Mode::Tv3)
            m_pathNames[levels] = n->name();
        ++levels;
    }
    m_pathLength = levels;
    // The entries in child order.
    std::vector<std::pair<Entry, std::u16string>> entries;
    for (SObject* child = clip->firstChild(); child; child = child->nextSibling()) {
        const int32_t type = child->characterType();
        std::u16string text;
        if (kinds::isTextField(type)) {
            RichEditView* edit = richEditOf(*child);
            if (!versions::snapshotsEditText(version) || !edit || !(edit->flags() & RichEditView::kSnapshotText))
                continue;
            text = edit->getTextRange(0, edit->textLength(), u"\r");
        } else if (type != kCharStaticText) {
            // A static text that does not show its text still becomes an entry, with a count of 0.
            continue;
        } else if (child->showsStaticText()) {
            bool breaks = false;
            // With no separator the text holds one unit per glyph, so an entry's count can serve
            // as its glyph count. One unreadable text fails the whole snapshot.
            if (!child->getStaticText(0, INT32_MAX, nullptr, text, breaks))
                return false;
        }
        Entry e { int32_t(text.size()), child->depth(), child->aux().tabIndex, m_mode == Mode::Tv3 ? child->name() : std::string() };
        entries.emplace_back(std::move(e), std::move(text));
    }
    // By tab index; equal keys keep child order.
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        for (size_t j = 0; j + 1 < entries.size() - i; ++j)
            if (entries[j + 1].first.sortKey < entries[j].first.sortKey)
                std::swap(entries[j], entries[j + 1]);
    // Keeps m_count equal to the length of m_text, with entries in the order of their text;
    // getText and getSelectedText index m_text on that basis.
    for (auto& [entry, text] : entries) {
        m_text += text;
        m_count += entry.count;
        m_entries.push_back(std::move(entry));
    }
    // The snapshot starts with no glyph selected.
    for (const Entry& e : m_entries)
        if (SObject* node = findEntry(clip, e))
            node->clearGlyphSelection();
    return true;
}

// Walks the path down from the anchor, last level first, taking the first child that matches by
// name in Tv3 mode and by depth otherwise. It gives null when a level has no match or the end is
// no clip.
SObject* TextSnapshot::findClip() const
{
    SObject* n = m_anchor;
    for (int32_t level = m_pathLength - 1; n && level >= 0; --level) {
        SObject* found = nullptr;
        for (SObject* c = n->firstChild(); c && !found; c = c->nextSibling()) {
            if (m_mode == Mode::Tv3 ? c->name() == m_pathNames[level] : c->depth() == m_pathDepths[level])
                found = c;
        }
        n = found;
    }
    return isClip(n) ? n : nullptr;
}

SObject* TextSnapshot::findEntry(SObject* clip, const Entry& entry) const
{
    for (SObject* c = clip->firstChild(); c; c = c->nextSibling()) {
        // A named entry in Tv3 mode matches by name alone and does not fall back to its depth. In
        // the other modes the node at the depth must be a static text.
        if (m_mode == Mode::Tv3 && !entry.name.empty()) {
            if (c->name() == entry.name)
                return c;
        } else if (c->depth() == entry.depth && (c->characterType() == kCharStaticText || m_mode == Mode::Tv3)) {
            return c;
        }
    }
    return nullptr;
}

// Calls piece for each entry the range touches, with the range local to that entry. For counts 5
// and 4, the range 3 to 6 gives 3 to 4 in the first and 0 to 1 in the second. A missing node or a
// false from piece ends the walk with false.
template <class Piece>
bool TextSnapshot::walkRange(int32_t from, int32_t to, Piece&& piece)
{
    SObject* clip = findClip();
    if (!clip || m_count == 0)
        return false;
    if (to < from)
        to = from;
    // The test for a zero count above keeps the upper bound of the clamps from being -1.
    from = std::clamp(from, 0, m_count - 1);
    to = std::clamp(to, 0, m_count - 1);
    for (const Entry& e : m_entries) {
        const int32_t n = e.count;
        if (from < n) {
            const int32_t end = std::min(to, n - 1);
            SObject* node = findEntry(clip, e);
            if (!node || !piece(*node, e, from, end))
                return false;
            from = end + 1;
            if (end == to)
                return true;
        }
        // Makes both ends relative to the next entry; after a piece, from has become n and so
        // turns into 0.
        from -= n;
        to -= n;
    }
    return true;
}

void TextSnapshot::setSelected(int32_t from, int32_t to, bool select)
{
    walkRange(from, to, [&](SObject& node, const Entry& e, int32_t a, int32_t b) {
        node.setGlyphsSelected(e.count, a, b, select);
        return true;
    });
}

bool TextSnapshot::getSelected(int32_t from, int32_t to)
{
    bool any = false;
    walkRange(from, to, [&](SObject& node, const Entry&, int32_t a, int32_t b) {
        any = node.anyGlyphSelected(a, b);
        // False stops the walk at the first selected glyph, so the answer is in any and not in the
        // walk's result.
        return !any;
    });
    return any;
}

std::u16string TextSnapshot::getText(int32_t from, int32_t to, bool lineEndings)
{
    if (!findClip() || m_count == 0)
        return {};
    if (!lineEndings) {
        if (to < from)
            to = from;
        from = std::clamp(from, 0, m_count - 1);
        to = std::clamp(to, 0, m_count - 1);
        // This form returns text stored at creation, while the form with line endings reads the
        // nodes as they are now.
        return m_text.substr(size_t(from), size_t(to - from + 1));
    }
    std::u16string out;
    const SObject* last = nullptr;
    walkRange(from, to, [&](SObject& node, const Entry&, int32_t a, int32_t b) {
        if (last && last != &node)
            out += u"\n";
        last = &node;
        std::u16string piece;
        entryText(node, u"\n", a, b, piece);
        out += piece;
        return true;
    });
    return out;
}

std::u16string TextSnapshot::getSelectedText(bool lineEndings)
{
    SObject* clip = findClip();
    if (!clip)
        return {};
    std::u16string out;
    const SObject* last = nullptr;
    int32_t overall = 0;
    for (const Entry& e : m_entries) {
        SObject* node = findEntry(clip, e);
        // The overall index advances even when the node is gone or the glyph is not selected, to
        // stay in step with m_text.
        for (int32_t i = 0; i < e.count; ++i, ++overall) {
            if (!node || !node->anyGlyphSelected(i, i))
                continue;
            if (!lineEndings) {
                out += m_text[size_t(overall)];
                continue;
            }
            if (last && last != node)
                out += u"\n";
            last = node;
            std::u16string piece;
            entryText(*node, u"\n", i, i, piece);
            out += piece;
        }
    }
    return out;
}

int32_t TextSnapshot::hitTestTextNearPos(double x, double y, double maximumDistance)
{
    SObject* clip = findClip();
    if (!clip)
        return -1;
    // Pixels to twips through the saturating conversion (NaN is 0); the
    // distance counts by its absolute value, at most kMaxDistance twips.
    const int32_t px = base::saturatingToInt32(std::floor(x * 20)), py = base::saturatingToInt32(std::floor(y * 20));
    // A distance of 10 pixels is 200 twips and is compared below as 40000. The cap keeps the
    // square under the INT_MAX that best starts with.
    const int64_t d = std::min<int64_t>(base::saturatingToInt32(std::floor(std::fabs(maximumDistance) * 20)), kMaxDistance);
    int32_t nearest = -1;
    int64_t best = INT_MAX;
    int32_t base = 0;
    for (const Entry& e : m_entries) {
        if (SObject* node = findEntry(clip, e)) {
            // An exact hit wins at once. With a distance of 0 the null pointers switch off the
            // search for the nearest glyph.
            const int32_t hit = node->glyphIndexAtPoint(px, py, base, d ? &nearest : nullptr, d ? &best : nullptr);
            if (hit >= 0)
                return hit;
        }
        base += e.count;
    }
    return d != 0 && nearest >= 0 && d * d >= best ? nearest : -1;
}

int32_t TextSnapshot::findText(int32_t start, std::u16string_view text, bool caseSensitive) const
{
    if (text.empty() || start < 0 || start >= int32_t(m_text.size()) || !findClip())
        return -1;
    auto same = [&](char16_t a, char16_t b) {
        return caseSensitive ? a == b : base::toLowerCaseUnit(a) == base::toLowerCaseUnit(b);
    };
    // Entries are joined without a mark between them, so a match may begin in one text and end in
    // the next.
    auto it = std::search(m_text.begin() + start, m_text.end(), text.begin(), text.end(), same);
    return it == m_text.end() ? -1 : int32_t(it - m_text.begin());
}

void TextSnapshot::setSelectColor(uint32_t colour)
{
    if (SObject* clip = findClip())
        for (const Entry& e : m_entries)
            if (SObject* node = findEntry(clip, e))
                node->setGlyphSelectionColor(e.count, colour);
}

bool TextSnapshot::getTextRunInfo(int32_t from, int32_t to, std::vector<GlyphRunInfo>& out)
{
    if (!findClip())
        return false;
    // Each node appends its runs to out, so those gathered before a failure stay there.
    return walkRange(from, to, [&](SObject& node, const Entry&, int32_t a, int32_t b) {
        return node.getTextRunInfo(a, b, out) == 1;
    });
}

} // namespace coreplayer
