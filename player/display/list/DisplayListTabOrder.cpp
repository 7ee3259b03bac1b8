// The tab order of a display list (by tab index, else by position: x ÷ 3 +
// 2y of the global bounds), moving the tab focus along it and by arrow
// direction, and pressing the focused button.

#include "player/display/list/DisplayList.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/list/VersionRules.h"

#include <algorithm>
#include <cstdlib>

namespace coreplayer {

namespace {

constexpr int32_t kButton = 2;
constexpr int32_t kSprite = 6;
constexpr int32_t kEditText = 9;
constexpr int32_t kScriptSprite = 97;
constexpr int32_t kStageRoot = 98;
// Doubles as the placeholder key of a collected entry: buildTabOrder replaces it with a position
// key.
constexpr int32_t kNoTabIndex = -1;
constexpr int kRelocateOnlyTabEnabledVersion = 9;
constexpr size_t kInitialCapacity = 128;

// A unit of y weighs six times a unit of x, so the order runs roughly row by row: a box at (600,
// 400) gets 200 + 800 = 1000 and comes before one at (0, 520) with 1040.
int32_t positionKey(const render::SRECT& r) { return r.xmin / 3 + r.ymin * 2; }

// Without a player the version is 0, so the version rules below are asked about version 0.
int contentVersionOf(const CorePlayer* player) { return player ? contentVersionOf(*player) : 0; }

// A Sprite made by script code has no timeline, so it never acts as a
// button; its buttonMode still makes it pressable by the keyboard.
bool isButtonModeSprite(const SObject* q)
{
    const int32_t type = q->characterType();
    // Without a player or script hooks the answer is false, because button mode is known only to
    // the hooks.
    NodeScriptHooks* hooks = q->player() ? displayTreeOf(*q->player()).scriptHooks : nullptr;
    return (type == kSprite || type == kScriptSprite) && hooks && hooks->isButtonModeSprite(q);
}

// Tab-enabled, with the node's tab index (-1 for the root) in 'index'.
bool isTabEnabled(SObject* q, int32_t& index)
{
    index = q->isListRoot() ? kNoTabIndex : q->aux().tabIndex;
    const int32_t type = q->characterType();
    NodeScriptHooks* hooks = q->player() ? displayTreeOf(*q->player()).scriptHooks : nullptr;
    const bool readOnlyText = type == kEditText && hooks && hooks->textFieldReadOnly(q);
    // These kinds take part unless tabEnabled says otherwise. A read-only text field falls through
    // and ends as not tab-enabled, unless it acts as a button.
    if (type == kButton || (type == kEditText && !readOnlyText) || q->actsAsButton() || isButtonModeSprite(q))
        return q->getClipBooleanProperty("tabEnabled", true);
    if (type == kSprite || type == kScriptSprite) {
        // A sprite has to opt in, by a tab index or by tabEnabled. The second read falls back to
        // true, so a sprite with tab index 3 and tabEnabled unset is accepted, while an explicit
        // false still wins over the index.
        if (q->aux().tabIndex != kNoTabIndex || q->getClipBooleanProperty("tabEnabled", false))
            return q->getClipBooleanProperty("tabEnabled", true);
    }
    return false;
}

// The result of one walk. While indexMode is false the entries have no tab index; once it is true
// the list holds only entries that have one.
struct Collection {
    std::vector<DisplayList::TabEntry> entries;
    bool indexMode = false;
};

void collectTabbable(SObject* node, Collection& out)
{
    for (SObject* q = node->firstChild(); q; q = q->nextSibling()) {
        // The first tab index met discards what was gathered so far, since those entries have
        // none. This comes before the visibility test, so even a hidden node with a tab index
        // switches the mode.
        if (q->aux().tabIndex != kNoTabIndex && !out.indexMode) {
            out.indexMode = true;
            out.entries.clear();
        }
        // Skips the whole subtree too, as the recursion is further down.
        if (!(q->flags() & SObject::kVisible))
            continue;
        int32_t index;
        // The bounds stay empty here; buildTabOrder fills them for the entries that survive.
        if (isTabEnabled(q, index) && (index != kNoTabIndex || !out.indexMode))
            out.entries.push_back({ q, SubsampleRect(), index });
        const int32_t type = q->characterType();
        bool visit;
        // Containers can shut their children out through tabChildren, a button's children are
        // never visited, and other kinds are always descended into. A container that is not
        // tab-enabled itself is still searched.
        if (type == kSprite || type == kScriptSprite || type == kStageRoot)
            visit = q->getClipBooleanProperty("tabChildren", true);
        else
            visit = type != kButton;
        if (visit)
            collectTabbable(q, out);
    }
}

// Gives the node's place in the order, or -1 when it is not tab-able at the moment.
int32_t entryOf(const std::vector<DisplayList::TabEntry>& order, const SObject* node)
{
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i].node == node)
            return int32_t(i);
    return -1;
}

}

// Collects the nodes below the root, gives each a key and sorts by it. The root itself is not an
// entry. The sort is stable, so equal keys keep the order of the tree walk, parents before their
// children.
std::vector<DisplayList::TabEntry> DisplayList::buildTabOrder()
{
    Collection c;
    c.entries.reserve(kInitialCapacity);
    if (m_roots.root)
        collectTabbable(m_roots.root, c);
    // Entries without a tab index are keyed by position.
    for (TabEntry& e : c.entries) {
        e.bounds = e.node->getGlobalBounds(false);
        if (e.key == kNoTabIndex)
            e.key = positionKey(e.bounds.r);
    }
    // A tab index puts the whole list in index order.
    std::stable_sort(c.entries.begin(), c.entries.end(), [](const TabEntry& a, const TabEntry& b) { return a.key < b.key; });
    // Ranks replace the tab indices, so that duplicates stay distinct: indices 5, 5, 9 become 0,
    // 1, 2. tabToNext looks for a strictly larger or smaller key and would otherwise step over the
    // second 5.
    if (c.indexMode)
        for (size_t i = 0; i < c.entries.size(); ++i)
            c.entries[i].key = int32_t(i);
    return std::move(c.entries);
}

// Moves to the neighbour of the current key and wraps at the ends. With 'report' given, running
// off an end stores -1 or 1 and moves nothing; 0 means requestFocusChange stopped the move. A
// completed move does not write to it, so the caller must set it beforehand.
void DisplayList::tabToNext(bool backward, int32_t* report)
{
    const int version = contentVersionOf(m_player);
    const int32_t keyCode = m_player ? focusStateOf(*m_player).currentKey.keyCode() : 0;
    // The text focus is the tab focus.
    if (SObject* text = textFocus())
        setTabFocus(text, text->getGlobalBounds(false));
    // The key to start from: the focus's, or just off the stage's top-left.
    SObject* focus = m_roots.tabFocus;
    int32_t a = -1;
    // Equals the position key of a point ten pixels above and left of the stage: with a factor of
    // 4, -40 / 3 - 80 = -93. Entries slightly outside the stage then still lie past the start.
    if (versions::tabStartsOffStage(version)) {
        const int32_t f = antialiasFactor();
        a = (-10 * f) / 3 - 20 * f;
    }
    if (focus)
        a = focus->aux().tabIndex != kNoTabIndex ? focus->aux().tabIndex : positionKey(m_tabFocusRect.r);
    // Earlier versions drop the tracked focus up front; later ones do so only once
    // requestFocusChange has let the change through.
    if (!versions::asksBeforeFocusChange(version))
        trackFocus(nullptr, false, kFocusByKey);
    std::vector<TabEntry> order = buildTabOrder();
    if (order.empty()) {
        // Nothing to tab to: the focus leaves.
        setTabFocus(nullptr, SubsampleRect());
        if (report)
            *report = backward ? -1 : 1;
        // A true result from requestFocusChange means the change must not go on, here and below.
        if (versions::asksBeforeFocusChange(version) && !requestFocusChange(nullptr, kFocusByKey, keyCode))
            trackFocus(nullptr, false, kFocusByKey);
        return;
    }
    const int32_t own = focus ? entryOf(order, focus) : -1;
    // The keys are ranks by now, so the focus's raw tab index must be swapped for its rank. A tab
    // index of 30 would otherwise be past the end of a list keyed 0 to 2.
    if (focus && focus->aux().tabIndex != kNoTabIndex && own >= 0)
        a = order[size_t(own)].key;
    // The next entry past the key, wrapping (or leaving, when asked to report it).
    const int32_t count = int32_t(order.size());
    int32_t at = -1;
    bool left = false;
    if (backward) {
        // Scans from the end, so the first smaller key found is the closest one before 'a'.
        for (int32_t i = count - 1; i >= 0 && at < 0; --i)
            if (order[size_t(i)].key < a)
                at = i;
        if (at < 0) {
            left = report != nullptr;
            at = count - 1;
        }
        // The key can come from the saved focus rectangle while the entries use current bounds, so
        // a focus that has moved may find itself; step once more. In a list of one this wraps back
        // to the same node.
        if (!left && order[size_t(at)].node == focus) {
            if (--at < 0) {
                left = report != nullptr;
                at = count - 1;
            }
        }
    } else {
        for (int32_t i = 0; i < count && at < 0; ++i)
            if (order[size_t(i)].key > a)
                at = i;
        if (at < 0) {
            left = report != nullptr;
            at = 0;
        }
        if (!left && order[size_t(at)].node == focus) {
            if (++at >= count) {
                left = report != nullptr;
                at = 0;
            }
        }
    }
    // 'left' is set only when 'report' is given, so the pointer is valid here.
    if (left) {
        *report = backward ? -1 : 1;
        return;
    }
    const TabEntry& chosen = order[size_t(at)];
    // Later versions ask scripts before the change.
    if (versions::asksBeforeFocusChange(version)) {
        if (requestFocusChange(chosen.node, kFocusByKey, keyCode)) {
            if (report)
                *report = 0;
            return;
        }
        trackFocus(nullptr, false, kFocusByKey);
    }
    setTabFocus(chosen.node, chosen.bounds);
    setFocus(chosen.node, kFocusByKey, 0);
}

namespace {

// The ranges are closed, so ones that merely touch count: 0 to 10 overlaps 10 to 20.
bool overlaps(int32_t aMin, int32_t aMax, int32_t bMin, int32_t bMax) { return aMin <= bMax && bMin <= aMax; }

// The gap between the two rectangles (0 when they touch or overlap).
int64_t gapDistance(const render::SRECT& r, const render::SRECT& b)
{
    // Widened to 64 bits before subtracting, so far-apart edges cannot overflow. The result stays
    // squared, which is enough for comparing: gaps of 3 and 4 give 25.
    const int64_t dx = std::max<int64_t>({ 0, int64_t(b.xmin) - r.xmax, int64_t(r.xmin) - b.xmax });
    const int64_t dy = std::max<int64_t>({ 0, int64_t(b.ymin) - r.ymax, int64_t(r.ymin) - b.ymax });
    return dx * dx + dy * dy;
}

}

void DisplayList::moveFocusInDirection(Direction direction)
{
    const int version = contentVersionOf(m_player);
    const int32_t keyCode = m_player ? focusStateOf(*m_player).currentKey.keyCode() : 0;
    if (!versions::asksBeforeFocusChange(version))
        trackFocus(nullptr, false, kFocusByKey);
    // The nearest entry in the direction, preferring those that overlap across it.
    SObject* focus = m_roots.tabFocus;
    if (!focus)
        return;
    const render::SRECT R = m_tabFocusRect.r;
    // Points into 'order', which therefore has to stay alive and unchanged until the end of the
    // method.
    const TabEntry* best = nullptr;
    std::vector<TabEntry> order = buildTabOrder();
    for (const TabEntry& e : order) {
        if (e.node == focus || e.bounds.isEmpty())
            continue;
        const render::SRECT& B = e.bounds.r;
        bool inDirection = false;
        // Compares like edges, so a box that partly overlaps the focus can qualify: with the focus
        // at y 100 to 200, a box at 150 to 190 counts as up because 190 < 200.
        switch (direction) {
        case kUp: inDirection = B.ymax < R.ymin || B.ymax < R.ymax; break;
        case kDown: inDirection = R.ymax < B.ymin || R.ymax < B.ymax; break;
        case kRight: inDirection = R.xmax < B.xmin || R.xmax < B.xmax; break;
        case kLeft: inDirection = B.xmax < R.xmin || B.xmin < R.xmin; break;
        default: return;
        }
        if (!inDirection)
            continue;
        // True when the box shares a column with the focus for up and down, or a row for left and
        // right.
        auto across = [&](const render::SRECT& c) {
            return direction == kUp || direction == kDown ? overlaps(c.xmin, c.xmax, R.xmin, R.xmax) : overlaps(c.ymin, c.ymax, R.ymin, R.ymax);
        };
        if (best) {
            const render::SRECT& C = best->bounds.r;
            const bool eAcross = across(B), bestAcross = across(C);
            // Sharing the row or column beats any distance; distance is compared only between
            // candidates that are alike in this.
            if (eAcross != bestAcross) {
                if (eAcross)
                    best = &e;
                continue;
            }
            // Going down with neither box in the focus's column, one that starts no lower than the
            // focus's bottom edge is preferred before distance counts.
            if (!eAcross && direction == kDown) {
                const bool eAbove = B.ymin <= R.ymax, bestAbove = C.ymin <= R.ymax;
                if (eAbove != bestAbove) {
                    if (eAbove)
                        best = &e;
                    continue;
                }
            }
            // Only a larger gap loses, so of two equally near boxes the later in tab order is
            // taken.
            if (gapDistance(R, B) > gapDistance(R, C))
                continue;
        }
        best = &e;
    }
    // Later versions ask scripts before the change; with no candidate they keep the focus.
    if (best) {
        if (versions::asksBeforeFocusChange(version)) {
            if (requestFocusChange(best->node, kFocusByKey, keyCode))
                return;
            trackFocus(nullptr, false, kFocusByKey);
        }
        setTabFocus(best->node, best->bounds);
    } else if (versions::asksBeforeFocusChange(version)) {
        return;
    }
    // Earlier versions also get here without a candidate, and so set the focus again after the
    // trackFocus(nullptr) at the top.
    setFocus(m_roots.tabFocus, kFocusByKey, 0);
}

bool DisplayList::pressFocusedButton()
{
    SObject* focus = m_roots.tabFocus;
    if (!focus || !focus->character())
        return false;
    // The same kinds that isTabEnabled treats as buttons can be pressed; a focused text field, for
    // one, returns false.
    if (focus->characterType() != kButton && !focus->actsAsButton() && !isButtonModeSprite(focus)) {
        if (m_player)
            focusStateOf(*m_player).lastInputState = PlayerFocusState::kNoInput;
        return false;
    }
    // A full press, down then up, comes before the click is reported to the hooks.
    trackFocus(focus, true, kFocusActivation);
    trackFocus(focus, false, kFocusActivation);
    if (NodeScriptHooks* hooks = m_player ? displayTreeOf(*m_player).scriptHooks : nullptr)
        hooks->focusClick(focus);
    if (m_player)
        focusStateOf(*m_player).lastInputState = PlayerFocusState::kNoInput;
    return true;
}

// From version 9 only a tab focus that is still tab-enabled is looked for
// again: the tab-able node with the focus's bounds, else the next one.
void DisplayList::relocateTabFocus()
{
    if (contentVersionOf(m_player) >= kRelocateOnlyTabEnabledVersion) {
        int32_t index;
        if (!m_roots.tabFocus || !isTabEnabled(m_roots.tabFocus, index))
            return;
    }
    std::vector<TabEntry> order = buildTabOrder();
    const TabEntry* found = nullptr;
    // Matches by exact bounds rather than by node, so a node that took the old one's place is
    // found. The first match in tab order wins.
    for (const TabEntry& e : order)
        if (e.bounds == m_tabFocusRect) {
            found = &e;
            break;
        }
    if (found && found->node == m_roots.tabFocus)
        return;
    if (found) {
        setTabFocus(found->node, found->bounds);
        return;
    }
    setTabFocus(nullptr, m_tabFocusRect);
    tabToNext(false);
}

} // namespace coreplayer
