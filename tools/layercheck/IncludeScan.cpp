/*
 * Walks the source tree, picks out quoted includes line by line and checks them against the layer
 * rules. sourceFiles lists the files, forEachLayeredFile reads those in a layer, and
 * forEachLayeredInclude reports their includes that lead to a layer. scanTree and folderCircles
 * are both built on these two visitors, one testing the direction between layers and the other
 * gathering the includes between folders of one layer. foldersInNoLayer uses the file list alone.
 */
#include "tools/layercheck/IncludeScan.h"

#include "tools/layercheck/Circles.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

namespace qorex::layercheck {

namespace {

bool isSourceFile(const std::filesystem::path& p)
{
    static const std::set<std::string> kExtensions {".h", ".hpp", ".hh", ".c", ".cc", ".cpp", ".cxx", ".inc", ".ipp"};
    // The comparison is case-sensitive: "A.h" counts and "A.H" does not.
    return kExtensions.contains(p.extension().string());
}

// The path of a line of the form '#include "path"', leading blanks and blanks
// after '#' allowed; empty for any other line.
std::string_view quotedInclude(std::string_view line)
{
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || line[i] != '#')
        return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string_view::npos || line.substr(i, 7) != "include")
        return {};
    // No blank is needed before the quote. A longer word such as include_next fails here, as its
    // next character is not a quote.
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string_view::npos || line[i] != '"')
        return {};
    size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos)
        return {};
    // A view into the line, valid as long as the text is. An include of "" gives an empty path,
    // which the caller treats as no include.
    return line.substr(i + 1, close - i - 1);
}

std::string folderOf(std::string_view path)
{
    size_t slash = path.rfind('/');
    // "vm/core/A.h" gives "vm/core"; a path without a slash gives the empty string.
    return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
}

} // namespace

void forEachLayeredInclude(const LayerRules& rules, std::string_view text,
                           const std::function<void(int line, std::string_view included, const std::string& layer)>& visit)
{
    int lineNumber = 0;
    while (!text.empty()) {
        std::string_view line = takeLine(text);
        // Counted before the line is judged, so skipped lines keep the numbers right. Lines are
        // taken as plain text, so an include within an #if branch counts whatever its condition.
        ++lineNumber;
        std::string_view included = quotedInclude(line);
        if (included.empty())
            continue;
        if (std::optional<std::string> to = rules.layerOf(included))
            visit(lineNumber, included, *to);
    }
}

std::vector<Violation> scanText(const LayerRules& rules, const std::string& file, std::string_view text)
{
    std::vector<Violation> out;
    std::optional<std::string> from = rules.layerOf(file);
    // A file in no layer has no rules to break.
    if (!from)
        return out;
    forEachLayeredInclude(rules, text, [&](int line, std::string_view included, const std::string& to) {
        if (!rules.mayInclude(*from, to))
            out.push_back(Violation {file, line, std::string(included), *from, to});
    });
    return out;
}

namespace {

// Every source file of the tree below 'root' (hidden and unchecked folders
// left out), relative to it and in path order, with whether a layer holds it.
std::vector<std::pair<std::string, bool>> sourceFiles(const LayerRules& rules, const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    // The walk's order is unspecified; the set provides the path order that callers rely on.
    std::set<std::string> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        // generic_string writes forward slashes on every platform, which the searches for '/' in
        // this tool depend on.
        std::string relative = path.lexically_relative(root).generic_string();
        if (it->is_directory(ec)) {
            // Must be called before the iterator moves on, as it cancels the descent into the
            // current folder.
            if (path.filename().string().starts_with('.') || rules.isUnchecked(relative))
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec) && isSourceFile(path))
            files.insert(relative);
    }
    std::vector<std::pair<std::string, bool>> out;
    for (const std::string& file : files)
        out.emplace_back(file, rules.layerOf(file).has_value());
    return out;
}

} // namespace

void forEachLayeredFile(const LayerRules& rules, const std::filesystem::path& root,
                        const std::function<void(const std::string& file, std::string_view text)>& visit)
{
    for (const auto& [file, layered] : sourceFiles(rules, root)) {
        if (!layered)
            continue;
        // Binary mode keeps the bytes as they are. The extra parentheses in the next line stop it
        // from being read as a function declaration.
        std::ifstream in(root / file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The text lives for this one call, so a visitor must copy what it keeps, as scanText does
        // with the included path.
        visit(file, text);
    }
}

std::vector<Violation> scanTree(const LayerRules& rules, const std::filesystem::path& root)
{
    std::vector<Violation> out;
    forEachLayeredFile(rules, root, [&](const std::string& file, std::string_view text) {
        std::vector<Violation> found = scanText(rules, file, text);
        out.insert(out.end(), found.begin(), found.end());
    });
    return out;
}

namespace {

// The folders of one layer and the includes between them.
struct FolderGraph {
    std::map<std::string, std::set<std::string>> edges;          // folder -> folders it includes
    // Keyed by the same folder pairs as 'edges'. circlesOf needs the edges alone; the includes
    // behind them are looked up afterwards.
    std::map<std::pair<std::string, std::string>, std::vector<Violation>> includes;
};

} // namespace

std::vector<FolderCircle> folderCircles(const LayerRules& rules, const std::filesystem::path& root)
{
    std::map<std::string, FolderGraph> graphs;   // by layer
    forEachLayeredFile(rules, root, [&](const std::string& file, std::string_view text) {
        const std::string layer = *rules.layerOf(file);
        if (!rules.isCircleFree(layer))
            return;
        const std::string from = folderOf(file);
        forEachLayeredInclude(rules, text, [&](int line, std::string_view included, const std::string& to) {
            const std::string into = folderOf(included);
            // Includes into another layer or within the same folder cannot form a circle between
            // this layer's folders.
            if (to != layer || into == from)
                return;
            FolderGraph& graph = graphs[layer];
            graph.edges[from].insert(into);
            graph.includes[{from, into}].push_back(Violation {file, line, std::string(included), layer, layer});
        });
    });
    std::vector<FolderCircle> out;
    for (const auto& [layer, graph] : graphs) {
        for (std::vector<std::string>& folders : circlesOf(graph.edges)) {
            FolderCircle circle {layer, std::move(folders), {}};
            // Built from circle.folders, as 'folders' has just been moved from.
            const std::set<std::string> members(circle.folders.begin(), circle.folders.end());
            for (const auto& [step, found] : graph.includes) {
                // Both ends must be members: if a and b include each other and b also includes c,
                // the include from b to c is left out.
                if (members.contains(step.first) && members.contains(step.second))
                    circle.includes.insert(circle.includes.end(), found.begin(), found.end());
            }
            // The includes were gathered by folder pair, so one file's lines may be scattered.
            // Sorting by file and then line brings them together.
            std::sort(circle.includes.begin(), circle.includes.end(), [](const Violation& a, const Violation& b) {
                return a.file != b.file ? a.file < b.file : a.line < b.line;
            });
            out.push_back(std::move(circle));
        }
    }
    // folders[0] exists because circlesOf returns no set of fewer than two, and it is the smallest
    // name as each set is sorted.
    std::sort(out.begin(), out.end(), [](const FolderCircle& a, const FolderCircle& b) { return a.folders[0] < b.folders[0]; });
    return out;
}

std::vector<std::string> foldersInNoLayer(const LayerRules& rules, const std::filesystem::path& root)
{
    std::set<std::string> folders;
    for (const auto& [file, layered] : sourceFiles(rules, root)) {
        size_t slash = file.rfind('/');
        if (!layered && slash != std::string::npos)   // files at the root are the build's own
            folders.insert(file.substr(0, slash));
    }
    return {folders.begin(), folders.end()};
}

std::string describe(const Violation& v)
{
    return v.file + ":" + std::to_string(v.line) + ": includes " + v.included + " (" + v.fromLayer
        + " may not include " + v.toLayer + ")";
}

std::string describe(const FolderCircle& circle)
{
    std::string out = "circle of folders in " + circle.layer + ":";
    for (const std::string& folder : circle.folders)
        out += " " + folder;
    // Each include starts with the line break, so the text ends without one and the caller adds
    // it.
    for (const Violation& v : circle.includes)
        out += "\n  " + v.file + ":" + std::to_string(v.line) + ": includes " + v.included;
    return out;
}

} // namespace qorex::layercheck
