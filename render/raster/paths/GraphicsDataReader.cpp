/*
 * Rebuilds drawing commands from raster edges in two steps: collect turns edges into links and
 * notes their colour sources, then emitPaths takes the sources in order and has chain join their
 * links end to end. A link is used up for one source by clearing that side, so an edge between two
 * fills can still serve the other. emitPaths leaves the reader empty for another round of collect.
 */
#include "render/raster/paths/GraphicsDataReader.h"

#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

namespace render {

void GraphicsDataReader::collect(const REdge* edges)
{
    // Only the links added by this call are reversed below, so those of earlier calls keep their
    // place.
    const size_t first = m_links.size();
    for (const REdge* e = edges; e; e = e->next) {
        Link l;
        const bool reversed = e->direction < 0;
        l.start = reversed ? e->anchor2 : e->anchor1;
        l.end = reversed ? e->anchor1 : e->anchor2;
        l.control = e->control;
        l.isLine = e->isLine != 0;
        l.fill0 = e->color1;
        // The second colour counts only under the two-colour rule.
        l.fill1 = e->rule == REdge::kRuleTwoColour ? e->color2 : nullptr;
        l.width = e->centreLineWidth;
        l.rule = e->rule;
        m_links.push_back(l);
        for (RColor* c : {l.fill0, l.fill1})
            if (c && std::find(m_sources.begin(), m_sources.end(), c) == m_sources.end())
                m_sources.push_back(c);
    }
    // collect() prepends edges as they are built: restore the build order.
    std::reverse(m_links.begin() + std::ptrdiff_t(first), m_links.end());
}

template<class Accept>
GraphicsDataReader::Link* GraphicsDataReader::find(RColor* source, Accept accept)
{
    for (Link& l : m_links) {
        // Moving the source to fill0 lets chain clear that side without knowing which one matched.
        // The swap stays even when accept then refuses the link.
        if (l.fill1 == source && l.fill0 != source)
            std::swap(l.fill0, l.fill1);
        if (l.fill0 == source && accept(l))
            return &l;
    }
    return nullptr;
}

void GraphicsDataReader::chain(GraphicsDataPath& out, Link* first)
{
    RColor* source = first->fill0;
    if (first->width) {
        // Walk back to the start of the stroke; a closed one keeps its first link.
        Link* drawnFirst = first;
        first->visited = true;
        for (;;) {
            const SPOINT start = first->start;
            // Visited links are refused so that the walk ends, except the first, whose return
            // shows that the stroke is closed. If B to C was drawn before A to B, the walk steps
            // back and the path starts at A.
            Link* before = find(source, [&](const Link& l) { return l.end == start && (!l.visited || &l == drawnFirst); });
            if (!before)
                break;
            if (before == drawnFirst) {
                first = drawnFirst;
                break;
            }
            before->visited = true;
            first = before;
        }
    }
    out.commands.push_back(GraphicsDataPath::kMoveTo);
    out.points.push_back(first->start);
    const bool evenOdd = first->rule != REdge::kRuleNonZero;
    for (Link* l = first; l;) {
        if (l->isLine) {
            out.commands.push_back(GraphicsDataPath::kLineTo);
            out.points.push_back(l->end);
        } else {
            out.commands.push_back(GraphicsDataPath::kCurveTo);
            out.points.push_back(l->control);
            out.points.push_back(l->end);
        }
        // Cleared before the next search, or the link could be found again.
        l->fill0 = nullptr;
        const SPOINT end = l->end;
        l = find(source, [&](const Link& n) { return n.start == end; });
        if (!l && evenOdd) {
            // Reversing is left to even-odd sources because direction affects a non-zero winding
            // count. The control point serves both directions.
            l = find(source, [&](const Link& n) { return n.end == end; });
            if (l)
                std::swap(l->start, l->end);
        }
    }
}

std::vector<GraphicsDataPath> GraphicsDataReader::emitPaths()
{
    // The inverted comparison puts the lowest layerOrder on top: of 3 and 1, 1 comes out first.
    auto later = [](const RColor* a, const RColor* b) { return a->layerOrder > b->layerOrder; };
    std::priority_queue<RColor*, std::vector<RColor*>, decltype(later)> heap(later, std::move(m_sources));
    std::vector<GraphicsDataPath> paths;
    while (!heap.empty()) {
        RColor* source = heap.top();
        heap.pop();
        auto any = [](const Link&) { return true; };
        Link* first = find(source, any);
        if (!first)
            continue;
        GraphicsDataPath path;
        path.source = source;
        path.winding = first->rule == REdge::kRuleNonZero ? 2 : 1;
        path.width = first->width;
        // Each pass adds a separate sub-path, with its own move, until the source has no links
        // left.
        for (; first; first = find(source, any))
            chain(path, first);
        paths.push_back(std::move(path));
        // Links with no fill left are finished with.
        std::erase_if(m_links, [](const Link& l) { return !l.fill0 && !l.fill1; });
    }
    m_links.clear();
    m_sources.clear();
    return paths;
}

} // namespace render
