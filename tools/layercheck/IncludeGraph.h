#pragma once
// The include graph between the parts of the tree, for layercheck --graph.
//
// A part is a top folder over one run of the rules' layers: the layers, in
// the rules' order, that hold a folder or file of it with no layer between
// them that holds none (a layer whose entries lie in several top folders is
// in a run of each). A subsystem whose engine sits below the player and
// whose script classes sit above it has two parts, "media#1" and
// "media#2"; a top folder of one run is named alone ("vm").
//
// The parts are listed lower first: a part comes after every part it
// includes, and where includes run round a circle, after the parts whose
// first layer comes first in the rules. An include from a part to one listed
// after it is a back edge; parts that reach one another through includes
// form a circle. A tree without either is layered by top folders.

#include "tools/layercheck/IncludeScan.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace qorex::layercheck {

struct GraphPart {
    std::string name;                 // "media#2", or the top folder alone
    std::vector<std::string> layers;  // the run, in the rules' order
};

struct GraphEdge {
    size_t from;       // index into parts
    size_t to;
    size_t includes;   // how many quoted includes run from one to the other
    Violation first;   // the first of them in path order
    bool back;         // 'to' is listed after 'from'
};

struct IncludeGraph {
    std::vector<GraphPart> parts;                  // lower first
    std::vector<GraphEdge> edges;                  // by from, then to
    std::vector<std::vector<std::string>> circles; // part names, each sorted

    bool layered() const;
};

IncludeGraph includeGraph(const LayerRules& rules, const std::filesystem::path& root);

// One line a part with its run ("part media#2: player-classes"), one an
// edge ("media#2 -> player: 86 includes", flagged "back edge" with its first
// include), then one a circle ("circle of parts: media#2 net#2 player").
std::string describe(const IncludeGraph& graph);

} // namespace qorex::layercheck
