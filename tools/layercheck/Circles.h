#pragma once
// The circles of a directed graph: Tarjan's strongly connected components.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qorex::layercheck {

// The sets of two nodes or more of 'edges' (node -> the nodes it leads to)
// whose nodes all reach one another, each sorted.
std::vector<std::vector<std::string>> circlesOf(const std::map<std::string, std::set<std::string>>& edges);

} // namespace qorex::layercheck
