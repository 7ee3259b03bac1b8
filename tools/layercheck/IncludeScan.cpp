#include "tools/layercheck/IncludeScan.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace qorex::layercheck {

namespace {

bool isSourceFile(const std::filesystem::path& p)
{
    static const std::set<std::string> kExtensions {".h", ".hpp", ".hh", ".c", ".cc", ".cpp", ".cxx", ".inc", ".ipp"};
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
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string_view::npos || line[i] != '"')
        return {};
    size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos)
        return {};
    return line.substr(i + 1, close - i - 1);
}

} // namespace

std::vector<Violation> scanText(const LayerRules& rules, const std::string& file, std::string_view text)
{
    std::vector<Violation> out;
    std::optional<std::string> from = rules.layerOf(file);
    if (!from)
        return out;
    int lineNumber = 0;
    while (!text.empty()) {
        std::string_view line = takeLine(text);
        ++lineNumber;
        std::string_view included = quotedInclude(line);
        if (included.empty())
            continue;
        std::optional<std::string> to = rules.layerOf(included);
        if (to && !rules.mayInclude(*from, *to))
            out.push_back(Violation {file, lineNumber, std::string(included), *from, *to});
    }
    return out;
}

namespace {

// Every source file of the tree below 'root' (hidden and unchecked folders
// left out), relative to it and in path order, with whether a layer holds it.
std::vector<std::pair<std::string, bool>> sourceFiles(const LayerRules& rules, const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    std::set<std::string> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        std::string relative = path.lexically_relative(root).generic_string();
        if (it->is_directory(ec)) {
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

std::vector<Violation> scanTree(const LayerRules& rules, const std::filesystem::path& root)
{
    // Every source file of a layer, wherever its entry names it: a layer's
    // own folder, or a folder or file of a group (a group's name is no folder).
    std::vector<Violation> out;
    for (const auto& [file, layered] : sourceFiles(rules, root)) {
        if (!layered)
            continue;
        std::ifstream in(root / file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<Violation> found = scanText(rules, file, text);
        out.insert(out.end(), found.begin(), found.end());
    }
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

} // namespace qorex::layercheck
