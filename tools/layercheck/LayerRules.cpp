#include "tools/layercheck/LayerRules.h"

namespace qorex::layercheck {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string> words(std::string_view s)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t')
            ++i;
        if (i > start)
            out.emplace_back(s.substr(start, i - start));
    }
    return out;
}

// True for a path below 'entry', or for 'entry' itself when it names a file
// (its last part has an extension).
bool isUnder(std::string_view path, std::string_view entry)
{
    if (path == entry)
        return entry.substr(entry.rfind('/') + 1).find('.') != std::string_view::npos;
    return path.size() > entry.size() && path.starts_with(entry) && path[entry.size()] == '/';
}

} // namespace

std::string_view takeLine(std::string_view& text)
{
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

std::optional<LayerRules> LayerRules::parse(std::string_view text, std::string& error)
{
    LayerRules rules;
    int lineNumber = 0;
    while (!text.empty()) {
        std::string_view line = takeLine(text);
        ++lineNumber;
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = trim(line);
        if (line.empty())
            continue;
        std::string where = "line " + std::to_string(lineNumber) + ": ";
        size_t equals = line.find('=');
        size_t colon = line.find(':');
        if (equals != std::string_view::npos && (colon == std::string_view::npos || equals < colon)) {
            if (!rules.parseGroup(line, equals, lineNumber, error))
                return std::nullopt;
            continue;
        }
        std::string layer(trim(line.substr(0, colon == std::string_view::npos ? 0 : colon)));
        if (layer == "unchecked") {
            for (const std::string& folder : words(line.substr(colon + 1))) {
                if (rules.layerOf(folder + "/x.h")) {
                    error = where + "unchecked folder " + folder + " is in a layer";
                    return std::nullopt;
                }
                rules.m_unchecked.push_back(folder);
            }
            continue;
        }
        if (layer == "no-circles") {
            for (const std::string& name : words(line.substr(colon + 1))) {
                if (!rules.m_reachable.contains(name)) {
                    error = where + "no-circles names " + name + ", which is not a layer listed above it";
                    return std::nullopt;
                }
                rules.m_circleFree.insert(name);
            }
            continue;
        }
        if (colon == std::string_view::npos || layer.empty() || layer.find_first_of(" \t") != std::string::npos) {
            error = where + "expected '<folder>: <layers below>'";
            return std::nullopt;
        }
        if (rules.m_reachable.contains(layer)) {
            error = where + "layer " + layer + " is listed twice";
            return std::nullopt;
        }
        std::set<std::string> reachable {layer};
        for (const std::string& below : words(line.substr(colon + 1))) {
            auto it = rules.m_reachable.find(below);
            if (it == rules.m_reachable.end()) {
                error = where + "layer " + layer + " builds on " + below + ", which is not listed above it";
                return std::nullopt;
            }
            reachable.insert(it->second.begin(), it->second.end());
        }
        if (!rules.m_groups.contains(layer)) {
            if (const std::string* group = rules.layerHolding(layer)) {
                error = where + "folder " + layer + " is already in " + *group;
                return std::nullopt;
            }
            rules.m_folders.emplace_back(layer, layer);
        }
        rules.m_order.push_back(layer);
        rules.m_reachable.emplace(layer, std::move(reachable));
    }
    for (const auto& [name, line] : rules.m_groups) {
        if (!rules.m_reachable.contains(name)) {
            error = "line " + std::to_string(line) + ": group " + name + " has no layer line";
            return std::nullopt;
        }
    }
    return rules;
}

bool LayerRules::parseGroup(std::string_view line, size_t equals, int lineNumber, std::string& error)
{
    std::string where = "line " + std::to_string(lineNumber) + ": ";
    std::string name(trim(line.substr(0, equals)));
    std::vector<std::string> folders = words(line.substr(equals + 1));
    if (name.empty() || name.find_first_of(" \t") != std::string::npos || folders.empty()) {
        error = where + "expected '<group> = <folders>'";
        return false;
    }
    if (m_groups.contains(name) || m_reachable.contains(name)) {
        error = where + "group " + name + " is named twice or after its layer line";
        return false;
    }
    for (const std::string& folder : folders) {
        if (const std::string* layer = layerHolding(folder)) {
            error = where + "folder " + folder + " is already in " + *layer;
            return false;
        }
        m_folders.emplace_back(folder, name);
    }
    m_groups.emplace(name, lineNumber);
    return true;
}

const std::string* LayerRules::layerHolding(const std::string& folder) const
{
    for (const auto& [known, layer] : m_folders) {
        if (known == folder)
            return &layer;
    }
    return nullptr;
}

std::optional<std::string> LayerRules::layerOf(std::string_view path) const
{
    const std::pair<std::string, std::string>* best = nullptr;
    for (const auto& entry : m_folders) {
        if (isUnder(path, entry.first) && (!best || entry.first.size() > best->first.size()))
            best = &entry;
    }
    if (!best)
        return std::nullopt;
    return best->second;
}

std::vector<std::string> LayerRules::entriesOf(const std::string& layer) const
{
    std::vector<std::string> out;
    for (const auto& [entry, holder] : m_folders) {
        if (holder == layer)
            out.push_back(entry);
    }
    return out;
}

bool LayerRules::isUnchecked(std::string_view path) const
{
    for (const std::string& folder : m_unchecked) {
        if (path == folder || isUnder(path, folder))
            return true;
    }
    return false;
}

bool LayerRules::mayInclude(const std::string& from, const std::string& to) const
{
    auto it = m_reachable.find(from);
    return it != m_reachable.end() && it->second.contains(to);
}

} // namespace qorex::layercheck
