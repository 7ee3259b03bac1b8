/*
 * Finds the circles with one depth-first walk that numbers nodes as it meets them and keeps those
 * not yet assigned to a component on a stack. The maps, the stack and the counter are shared by
 * all the recursive visits.
 */
#include "tools/layercheck/Circles.h"

#include <algorithm>
#include <functional>

namespace qorex::layercheck {

std::vector<std::vector<std::string>> circlesOf(const std::map<std::string, std::set<std::string>>& edges)
{
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::vector<std::string>> out;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        onStack.insert(v);
        // A node that is just a target has no entry of its own and counts as leading nowhere.
        if (auto it = edges.find(v); it != edges.end()) {
            for (const std::string& w : it->second) {
                if (!index.contains(w)) {
                    visit(w);
                    low[v] = std::min(low[v], low[w]);
                } else if (onStack.contains(w)) {
                    // A node already off the stack belongs to a finished component and must not
                    // lower this one.
                    low[v] = std::min(low[v], index[w]);
                }
            }
        }
        if (low[v] != index[v])
            return;
        std::vector<std::string> component;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            component.push_back(w);
        } while (w != v);
        // Single nodes are dropped, even one that leads to itself.
        if (component.size() > 1) {
            std::sort(component.begin(), component.end());
            out.push_back(std::move(component));
        }
    };
    for (const auto& [folder, targets] : edges) {
        if (!index.contains(folder))
            visit(folder);
    }
    return out;
}

} // namespace qorex::layercheck
