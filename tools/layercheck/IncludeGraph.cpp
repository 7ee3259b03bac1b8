/*
 * Builds the include graph between parts and prints it. runsOf cuts the rules' layers into parts,
 * includeGraph counts the includes between them while scanning the tree, and listingOrder decides
 * the order in which they are shown. Until that order is known, parts are numbered as runsOf found
 * them; includeGraph then renumbers the edges, and that decides which ones are back edges.
 */
#include "tools/layercheck/IncludeGraph.h"

#include "tools/layercheck/Circles.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace qorex::layercheck {

namespace {

// Without a slash, find gives npos and the whole path is the top: both "vm/core" and "vm" give
// "vm".
std::string topOf(std::string_view path)
{
    return std::string(path.substr(0, path.find('/')));
}

// The parts of the rules' runs, in the order they were found, with the
// index of each one's first layer and the part of each (top folder, layer).
struct Runs {
    std::vector<GraphPart> parts;
    std::vector<size_t> firstLayer;
    std::map<std::pair<std::string, std::string>, size_t> partOf;
};

Runs runsOf(const LayerRules& rules)
{
    const std::vector<std::string>& layers = rules.layers();
    std::map<std::string, std::vector<bool>> holds;   // top folder -> whether each layer holds a folder of it
    for (size_t i = 0; i < layers.size(); ++i) {
        for (const std::string& entry : rules.entriesOf(layers[i])) {
            std::vector<bool>& in = holds[topOf(entry)];
            // Resizing keeps the marks already set and fills the rest with false, so each list
            // ends up as long as the layers.
            in.resize(layers.size());
            in[i] = true;
        }
    }
    Runs runs;
    for (const auto& [top, in] : holds) {
        const size_t firstPart = runs.parts.size();
        for (size_t i = 0; i < in.size(); ++i) {
            if (!in[i])
                continue;
            // A run opens at a layer that holds the folder when the one before does not. Marks of
            // yes, yes, no, yes give two runs, starting at layers 0 and 3.
            if (i == 0 || !in[i - 1]) {
                runs.parts.push_back(GraphPart {top, {}});
                runs.firstLayer.push_back(i);
            }
            runs.parts.back().layers.push_back(layers[i]);
            runs.partOf[{top, layers[i]}] = runs.parts.size() - 1;
        }
        // Numbering waits until all runs of the folder are known, because a single run keeps the
        // bare name.
        if (runs.parts.size() - firstPart > 1) {
            for (size_t p = firstPart; p < runs.parts.size(); ++p)
                runs.parts[p].name = top + "#" + std::to_string(p - firstPart + 1);
        }
    }
    return runs;
}

// Lower first: each step takes, of the parts not yet listed whose includes
// all reach listed parts, the one whose run starts first; where none is left
// (a circle), the one whose run starts first of all that are left.
std::vector<size_t> listingOrder(const Runs& runs, const std::map<std::pair<size_t, size_t>, GraphEdge>& edges)
{
    const size_t count = runs.parts.size();
    std::vector<std::set<size_t>> reaches(count);
    for (const auto& [step, edge] : edges)
        reaches[step.first].insert(step.second);
    std::vector<bool> listed(count);
    std::vector<size_t> order;
    auto before = [&](size_t a, size_t b) {
        // The name settles ties between parts whose runs start at the same layer, so the order
        // does not depend on how they were found.
        return std::tie(runs.firstLayer[a], runs.parts[a].name) < std::tie(runs.firstLayer[b], runs.parts[b].name);
    };
    while (order.size() < count) {
        std::optional<size_t> ready, any;
        for (size_t p = 0; p < count; ++p) {
            if (listed[p])
                continue;
            // 'any' is set whenever a part is left, so each turn lists exactly one part and the
            // loop ends even when there are circles.
            if (!any || before(p, *any))
                any = p;
            // A part that includes no other part is free at once, as all_of holds for an empty
            // set.
            const bool free = std::all_of(reaches[p].begin(), reaches[p].end(), [&](size_t q) { return listed[q]; });
            if (free && (!ready || before(p, *ready)))
                ready = p;
        }
        const size_t next = ready ? *ready : *any;
        listed[next] = true;
        order.push_back(next);
    }
    return order;
}

} // namespace

bool IncludeGraph::layered() const
{
    // Both are checked, because a back edge need not lie on a circle: a part that merely includes
    // a member of one can be listed before it when its run starts first.
    return circles.empty() && std::none_of(edges.begin(), edges.end(), [](const GraphEdge& e) { return e.back; });
}

IncludeGraph includeGraph(const LayerRules& rules, const std::filesystem::path& root)
{
    const Runs runs = runsOf(rules);
    auto partOf = [&](std::string_view path, const std::string& layer) -> std::optional<size_t> {
        auto it = runs.partOf.find({topOf(path), layer});
        return it == runs.partOf.end() ? std::nullopt : std::optional<size_t>(it->second);
    };
    std::map<std::pair<size_t, size_t>, GraphEdge> found;
    forEachLayeredFile(rules, root, [&](const std::string& file, std::string_view text) {
        // Has a value here, because forEachLayeredFile visits just the files that a layer holds.
        const std::string layer = *rules.layerOf(file);
        const std::optional<size_t> from = partOf(file, layer);
        if (!from)
            return;
        forEachLayeredInclude(rules, text, [&](int line, std::string_view included, const std::string& toLayer) {
            const std::optional<size_t> to = partOf(included, toLayer);
            // Includes that stay within one part are no edge.
            if (!to || *to == *from)
                return;
            // try_emplace leaves an existing edge alone, so 'first' remains the include met first,
            // by path and then by line, while the count below grows with each one.
            auto it = found.try_emplace({*from, *to}, GraphEdge {*from, *to, 0, Violation {file, line, std::string(included), layer, toLayer}, false}).first;
            ++it->second.includes;
        });
    });
    const std::vector<size_t> order = listingOrder(runs, found);
    // The inverse of the order: an order of 2, 0, 1 gives positions 1, 2, 0.
    std::vector<size_t> position(order.size());
    IncludeGraph graph;
    for (size_t i = 0; i < order.size(); ++i) {
        position[order[i]] = i;
        graph.parts.push_back(runs.parts[order[i]]);
    }
    std::map<std::string, std::set<std::string>> named;
    for (const auto& [step, edge] : found) {
        GraphEdge listed = edge;
        // From here the edge's numbers are places in graph.parts, no longer in runs.parts.
        listed.from = position[step.first];
        listed.to = position[step.second];
        listed.back = listed.to > listed.from;
        graph.edges.push_back(listed);
        // Circles are searched by name, which is unique to each part because split folders carry a
        // number.
        named[runs.parts[step.first].name].insert(runs.parts[step.second].name);
    }
    // The map was ordered by the old numbers, so the edges are sorted again by the new ones.
    std::sort(graph.edges.begin(), graph.edges.end(),
              [](const GraphEdge& a, const GraphEdge& b) { return std::tie(a.from, a.to) < std::tie(b.from, b.to); });
    graph.circles = circlesOf(named);
    return graph;
}

std::string describe(const IncludeGraph& graph)
{
    std::string out;
    for (const GraphPart& part : graph.parts) {
        out += "part " + part.name + ":";
        for (const std::string& layer : part.layers)
            out += " " + layer;
        out += "\n";
    }
    for (const GraphEdge& edge : graph.edges) {
        out += std::string(edge.back ? "back edge: " : "") + graph.parts[edge.from].name + " -> " + graph.parts[edge.to].name + ": "
            + std::to_string(edge.includes) + (edge.includes == 1 ? " include" : " includes");
        // Just a back edge names an include, to give the reader a place to start.
        if (edge.back)
            out += ", first " + edge.first.file + ":" + std::to_string(edge.first.line) + ": includes " + edge.first.included;
        out += "\n";
    }
    for (const std::vector<std::string>& circle : graph.circles) {
        out += "circle of parts:";
        for (const std::string& name : circle)
            out += " " + name;
        out += "\n";
    }
    return out;
}

} // namespace qorex::layercheck
